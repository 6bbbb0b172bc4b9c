/*
 * Draws a checkable button by hand, with its icon, label and underline placed from the same
 * constants that give its preferred size.
 */
#include "core/views/tabbar_tab.h"

#include "core/services/app_config.h"
#include "core/views/asset_icons.h"

#include <QPainter>

namespace kelvo {

namespace {
constexpr int verticalPadding = 6;
}

TabbarTab::TabbarTab(const QString& label, const QString& icon, const QString& selectedIcon, QWidget* parent)
    : QAbstractButton(parent), _icon(icon), _selectedIcon(selectedIcon) {
  setText(label);
  setCheckable(true);
  setCursor(Qt::PointingHandCursor);
  QFont labelFont = font();
  labelFont.setPixelSize(12);
  setFont(labelFont);
}

// With a 15 px font height this is 75 x 61: 12 padding, 25 icon, 8 gap, 15 text and 1 line.
QSize TabbarTab::sizeHint() const {
  return {iconSize * 3, verticalPadding * 2 + iconSize + iconGap + fontMetrics().height() + indicatorWeight};
}

void TabbarTab::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const bool selected = isChecked();
  const int contentHeight = iconSize + iconGap + fontMetrics().height();
  // The line's height is set aside whether or not the tab is selected, so nothing shifts on
  // selection. At 61 px high, top is (61 - 1 - 48) / 2 = 6, the vertical padding.
  const int top = (height() - indicatorWeight - contentHeight) / 2;
  const QRect icon((width() - iconSize) / 2, top, iconSize, iconSize);
  painter.drawPixmap(icon, AssetIcons::pixmap(selected ? _selectedIcon : _icon, icon.size()));
  QColor labelColour = selected ? AppConfig::textBlueColor : QColor(0, 0, 0, 66);
  painter.setPen(labelColour);
  painter.drawText(QRect(0, icon.bottom() + 1 + iconGap, width(), fontMetrics().height()), Qt::AlignHCenter | Qt::AlignTop,
                   text());
  if (selected) painter.fillRect(QRect(0, height() - indicatorWeight, width(), indicatorWeight), AppConfig::textBlueColor);
}

}  // namespace kelvo
