// One tab of the mobile tab bar: a 25 x 25 icon over its label, blue with a
// thin line under it when selected, black at 26 % opacity otherwise.
#pragma once

#include <QAbstractButton>

namespace kelvo {

class TabbarTab : public QAbstractButton {
  Q_OBJECT
public:
  TabbarTab(const QString& label, const QString& icon, const QString& selectedIcon, QWidget* parent = nullptr);

  QSize sizeHint() const override;

  static constexpr int iconSize = 25;
  static constexpr int iconGap = 8;  // between the icon and the label
  static constexpr int indicatorWeight = 1;

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  QString _icon;
  QString _selectedIcon;
};

}  // namespace kelvo
