#include "lessons/mobile/pinch_zoom.h"

#include <QLineF>
#include <algorithm>

namespace kelvo::lessons {

namespace {

// `point` in sizes of `picture`, from its top left corner.
QPointF inPictureSizes(QPointF point, const QRectF& picture) {
  const QPointF from = point - picture.topLeft();
  return {picture.width() > 0 ? from.x() / picture.width() : 0, picture.height() > 0 ? from.y() / picture.height() : 0};
}

}  // namespace

void PinchZoom::begin(QPointF first, QPointF second, const QRectF& picture) {
  _active = true;
  _startScale = _scale;
  _held = (inPictureSizes((first + second) / 2, picture) + _shift) / _scale;
  _startDistance = QLineF(first, second).length();
}

void PinchZoom::update(QPointF first, QPointF second, const QRectF& picture) {
  if (!_active) return;
  const double distance = QLineF(first, second).length();
  const double factor = _startDistance > 1 ? distance / _startDistance : 1;
  _scale = std::clamp(_startScale * factor, 1.0, maxScale);
  // The picture point that was under the fingers at the start stays under them.
  const QPointF shift = _scale * _held - inPictureSizes((first + second) / 2, picture);
  _shift = QPointF(std::clamp(shift.x(), 0.0, _scale - 1), std::clamp(shift.y(), 0.0, _scale - 1));
}

QRectF PinchZoom::map(const QRectF& picture) const {
  const QPointF topLeft(picture.left() - _shift.x() * picture.width(), picture.top() - _shift.y() * picture.height());
  return {topLeft, picture.size() * _scale};
}

}  // namespace kelvo::lessons
