/*
 * Draws a rounded card whose colour depends on the current image name, and reports taps. The mouse
 * handlers change that name, and the paint handler turns it into a colour through
 * cardBackground().
 */
#include "account/views/mouse_region_container.h"

#include "core/views/asset_icons.h"

#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace kelvo::account {

// An unknown image, or one without a background colour, gives white.
QColor cardBackground(const QString& image) {
  const std::optional<AssetLook> look = AssetIcons::look(image);
  return look && look->background ? *look->background : QColor(Qt::white);
}

MouseRegionContainer::MouseRegionContainer(int width, QWidget* child, CardImages images, std::function<void()> onTap,
                                           QWidget* parent)
    : QWidget(parent), _images(std::move(images)), _current(_images.normal), _onTap(std::move(onTap)) {
  setFixedWidth(width);
  setAttribute(Qt::WA_Hover);
  setCursor(Qt::PointingHandCursor);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(child, 0, Qt::AlignCenter);
}

// Counts each change made through here, even to the same image.
void MouseRegionContainer::showImage(const QString& image) {
  _current = image;
  ++_builds;
  update();
}

void MouseRegionContainer::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QColor(0xE3, 0xE8, 0xF0));
  painter.setBrush(cardBackground(_current));
  // Moved in by half a pixel so that the one-pixel outline stays inside the widget.
  painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
}

void MouseRegionContainer::enterEvent(QEnterEvent*) { showImage(_images.hover); }

void MouseRegionContainer::leaveEvent(QEvent*) { showImage(_images.normal); }

void MouseRegionContainer::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) showImage(_images.selected);
}

// Qt keeps sending the mouse to the pressed widget, so a release can arrive from outside the card.
void MouseRegionContainer::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  if (!rect().contains(event->position().toPoint())) {
    // A press dragged off the card is cancelled: the normal image, drawn
    // with the next paint.
    _current = _images.normal;
    return;
  }
  // The pressed image stays after a tap until the mouse leaves or enters again.
  if (_onTap) _onTap();
}

}  // namespace kelvo::account
