// Switches the stored environment between production and test.
#pragma once

#include "core/models/local_model.h"

#include <QWidget>
#include <vector>

class QLabel;
class QVBoxLayout;

namespace kelvo {

class DebugPage : public QWidget {
  Q_OBJECT
public:
  explicit DebugPage(QWidget* parent = nullptr);

  static constexpr const char* environmentKey = "isOnlineEnveronmentKey";
  const std::vector<LocalModel>& cells() const { return _cells; }
  QString banner() const;
  int builds() const { return _builds; }
  // Acts on the cell at `row` (out of range or without action: nothing).
  void tapCell(int row);

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;

private:
  void loadCells();
  void rebuild();

  std::vector<LocalModel> _cells;
  QLabel* _banner;
  QVBoxLayout* _list;
  int _builds = 0;
};

}  // namespace kelvo
