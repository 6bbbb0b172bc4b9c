/*
 * Paints the bars' buttons by hand over QAbstractButton, which supplies the pressed state, the
 * clicks and the text that serves as label.
 */
#include "classroom_ui/widgets/bar_item.h"

#include "classroom_ui/assets/room_assets.h"
#include "classroom_ui/assets/room_images.h"

#include <QPainter>

namespace kelvo::classroom_ui {

BarItem::BarItem(int height, int labelSize, QWidget* parent) : QAbstractButton(parent), _labelSize(labelSize) {
  setFixedSize(72, height);
  setFocusPolicy(Qt::NoFocus);
  setCursor(Qt::PointingHandCursor);
}

void BarItem::setLook(const QString& icon, const QString& label, const QString& toolTip) {
  _icon = icon;
  setText(label);
  setToolTip(toolTip);
  // setText repaints only when the text changes; this covers a change of the icon alone.
  update();
}

void BarItem::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  if (isDown()) p.fillRect(rect(), QColor(255, 255, 255, 20));
  // Centres icon and label together: height 64 with a 12 pixel label gives (64 - 32 - 12 - 6) / 2
  // = 7. In a bar too low for both, the icon stays at the top edge instead of starting above it.
  const int iconTop = std::max(0, (height() - 32 - _labelSize - 6) / 2);
  p.drawPixmap((width() - 32) / 2, iconTop, roomImage(_icon, 32));
  QFont labelFont = font();
  labelFont.setPixelSize(_labelSize);
  p.setFont(labelFont);
  QColor color(Qt::white);
  color.setAlphaF(0.85);
  p.setPen(color);
  p.drawText(QRect(0, iconTop + 32 + 2, width(), _labelSize + 6), Qt::AlignHCenter | Qt::AlignTop, text());
}

ArrowButton::ArrowButton(QWidget* parent) : QAbstractButton(parent) {
  setFixedSize(16, 64);
  setFocusPolicy(Qt::NoFocus);
  setCursor(Qt::PointingHandCursor);
}

void ArrowButton::setHighlighted(bool highlighted) {
  _highlighted = highlighted;
  update();
}

void ArrowButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  if (_highlighted) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 40));
    // Inset by 12 at top and bottom, the highlight is 40 of the 64 pixels high.
    p.drawRoundedRect(QRectF(rect()).adjusted(0, 12, 0, -12), 3, 3);
  }
  p.drawPixmap(0, (height() - 16) / 2, roomImage(assets::arrowUp, 16));
}

}  // namespace kelvo::classroom_ui
