/*
 * Draws one cell of the share picker and passes mouse input on through the handlers given at
 * construction. The cell does not highlight itself: entering, leaving and clicking only call out,
 * and setHighlighted brings the result back and repaints. The thumbnail is a child widget placed
 * once, so paintEvent draws just the frame and the label.
 */
#include "classroom_ui/share/share_cell.h"

#include "classroom_ui/share/share_picker_layout.h"
#include "core/services/app_textures.h"

#include <QMouseEvent>
#include <QPainter>

namespace kelvo::classroom_ui {

namespace {

constexpr int padding = 8;
constexpr int labelHeight = 20;

}  // namespace

ShareCell::ShareCell(int position, const classroom::ShareItemModel& item, Handlers handlers, QWidget* parent)
    : QWidget(parent), _position(position), _item(item), _handlers(std::move(handlers)),
      _thumbnail(AppTextures::makeView(item.textureId, this)) {
  setAttribute(Qt::WA_Hover);
  setCursor(Qt::PointingHandCursor);
  _thumbnail->setFit(toolkit::app::TextureFit::fill);
  // The view covers much of the cell; without this it would take the mouse events meant for the
  // cell.
  _thumbnail->setAttribute(Qt::WA_TransparentForMouseEvents);
  const QRectF thumb = thumbnailRect(static_cast<double>(item.width), static_cast<double>(item.height));
  _thumbnail->setGeometry(thumb.translated(padding, padding).toRect());
}

QString ShareCell::label() const { return shareItemLabel(_item.name, _item.desc); }

void ShareCell::setHighlighted(bool highlighted) {
  if (_highlighted == highlighted) return;
  _highlighted = highlighted;
  update();
}

void ShareCell::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(_highlighted ? QColor(0x3d, 0x7e, 0xff) : QColor(Qt::black), 1));
  p.setBrush(QColor(0x26, 0x26, 0x2b));
  p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
  QFont labelFont = font();
  labelFont.setPixelSize(12);
  p.setFont(labelFont);
  p.setPen(Qt::white);
  // The label starts 4 pixels below the thumbnail box, at 8 + 84 + 4 = 96, and ends at 116.
  const QRect labelBox(padding, padding + static_cast<int>(thumbnailHeight) + 4, static_cast<int>(thumbnailWidth),
                       labelHeight);
  p.drawText(labelBox, Qt::AlignLeft | Qt::AlignVCenter,
             QFontMetrics(labelFont).elidedText(label(), Qt::ElideRight, labelBox.width()));
}

void ShareCell::enterEvent(QEnterEvent*) {
  if (_handlers.entered) _handlers.entered(_position);
}

void ShareCell::leaveEvent(QEvent*) {
  if (_handlers.left) _handlers.left();
}

// An ignored press would go on to the parent; accepting it keeps the matching release with this
// cell.
void ShareCell::mousePressEvent(QMouseEvent* event) { event->accept(); }

void ShareCell::mouseReleaseEvent(QMouseEvent* event) {
  // Dragging off the cell before letting go cancels the click.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && _handlers.clicked) {
    _handlers.clicked(_position);
  }
}

}  // namespace kelvo::classroom_ui
