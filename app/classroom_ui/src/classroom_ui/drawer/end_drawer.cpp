/*
 * Covers the whole parent with a translucent black layer and keeps the content at full height
 * against the right edge. open() takes over the parent's size at that moment; painting and the tap
 * test both rely on panelRect().
 */
#include "classroom_ui/drawer/end_drawer.h"

#include <QMouseEvent>
#include <QPainter>

namespace kelvo::classroom_ui {

EndDrawer::EndDrawer(QWidget* parent) : QWidget(parent) { hide(); }

void EndDrawer::setContent(QWidget* content) {
  _content = content;
  _content->setParent(this);
  resizeEvent(nullptr);
}

void EndDrawer::open() {
  if (parentWidget()) setGeometry(parentWidget()->rect());
  show();
  raise();
}

void EndDrawer::close() { hide(); }

QRect EndDrawer::panelRect() const {
  // With a drawer 400 wide and content 320 wide, the box starts at x = 80 and is 336 wide, so its
  // last 16 pixels are cut off.
  const int panelWidth = _content ? _content->width() : 0;
  // The box's left corners are rounded; its right edge runs past the page.
  return {width() - panelWidth, 0, panelWidth + cornerRadius, height()};
}

void EndDrawer::resizeEvent(QResizeEvent*) {
  if (_content) _content->setGeometry(width() - _content->width(), 0, _content->width(), height());
}

void EndDrawer::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.fillRect(rect(), QColor(0, 0, 0, 138));
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::white);
  p.drawRoundedRect(QRectF(panelRect()), cornerRadius, cornerRadius);
}

void EndDrawer::mousePressEvent(QMouseEvent* event) {
  if (!panelRect().contains(event->position().toPoint())) close();
}

}  // namespace kelvo::classroom_ui
