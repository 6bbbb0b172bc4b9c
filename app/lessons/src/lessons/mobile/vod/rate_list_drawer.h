// The speed drawer of the mobile recorded-lessons page in landscape: five
// speeds from the top, the marked one blue.
#pragma once

#include <QWidget>
#include <functional>

class QVBoxLayout;

namespace kelvo::lessons::vod {

class RateListDrawer : public QWidget {
  Q_OBJECT
public:
  static constexpr double rates[] = {0.75, 1.0, 1.25, 1.5, 2.0};
  RateListDrawer(double current, std::function<void(double)> onSelect, QWidget* parent = nullptr);
  double marked() const { return _marked; }
  // (window height - 90) / 5: the five rows and the drawer's margins fill the height.
  int cellHeight() const;

protected:
  // The drawer follows the window; so do its rows.
  void resizeEvent(QResizeEvent* event) override;

private:
  void rebuild();
  void fitRows();

  double _marked;
  std::function<void(double)> _onSelect;
  QVBoxLayout* _rows;
};

}  // namespace kelvo::lessons::vod
