#include "core/views/custom_position_dialog.h"

#include <QPainter>
#include <QVariant>

namespace kelvo {

CustomPositionDialog::CustomPositionDialog(QWidget* child, BoxDecoration decoration, double width, Options options,
                                           QWidget* parent)
    : QWidget(parent), _child(child), _decoration(decoration), _width(width), _options(options) {
  setProperty("kelvoFillsRoute", true);
  setAttribute(Qt::WA_NoSystemBackground);
  _child->setParent(this);
}

QPointF CustomPositionDialog::placement(QSizeF screen, double width, double height,
                                        const std::optional<RelativeRect>& position) {
  const double w = screen.width();
  const double h = screen.height();
  if (!position) return {(w - width) / 2, (h - height) / 2};
  double x = margin;
  if (position->left > 0) {
    x = w <= position->left + width + margin ? w - width - margin : position->left;
  } else if (position->right > 0 && w > position->right + width + margin) {
    x = w - position->right - width;
  }
  double y = margin;
  if (position->top > 0) {
    y = h <= position->top + height + margin ? h - height - margin : position->top;
  } else if (position->bottom > 0 && h > position->bottom + height + margin) {
    y = h - position->bottom - height;
  }
  return {x, y};
}

QRect CustomPositionDialog::boxGeometry() const {
  // The placement uses `height` even for a box that grows from minHeight.
  const QPointF at = placement(size(), _width, _options.height, _options.position);
  double boxHeight = _options.height;
  if (_options.minHeight > 0) boxHeight = qMax(_options.minHeight, double(_child->sizeHint().height()));
  return QRectF(at, QSizeF(_width, boxHeight)).toRect();
}

void CustomPositionDialog::resizeEvent(QResizeEvent*) {
  const QRect box = boxGeometry();
  _child->setGeometry(_options.minHeight > 0 ? box : box.marginsRemoved(_options.padding));
}

void CustomPositionDialog::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(_decoration.borderColor);
  p.setBrush(_decoration.color);
  p.drawRoundedRect(boxGeometry(), _decoration.radius, _decoration.radius);
}

}  // namespace kelvo
