#include "lessons/mobile/pinch_zoom.h"

#include <QLineF>
#include <algorithm>

namespace kelvo::lessons {

void PinchZoom::begin(QPointF first, QPointF second) {
  _active = true;
  _startScale = _scale;
  _startOffset = _offset;
  _startFocal = (first + second) / 2;
  _startDistance = QLineF(first, second).length();
}

void PinchZoom::update(QPointF first, QPointF second, const QRectF& picture) {
  if (!_active) return;
  const double distance = QLineF(first, second).length();
  const double factor = _startDistance > 1 ? distance / _startDistance : 1;
  _scale = std::clamp(_startScale * factor, 1.0, maxScale);
  // The picture point that was under the fingers at the start stays under them.
  const QPointF held = (_startFocal - _startOffset) / _startScale;
  const QPointF focal = (first + second) / 2;
  QPointF offset = focal - _scale * held;
  offset.setX(std::clamp(offset.x(), picture.right() - _scale * picture.right(), picture.left() - _scale * picture.left()));
  offset.setY(std::clamp(offset.y(), picture.bottom() - _scale * picture.bottom(), picture.top() - _scale * picture.top()));
  _offset = offset;
}

QRectF PinchZoom::map(const QRectF& picture) const {
  return {_offset + _scale * picture.topLeft(), picture.size() * _scale};
}

}  // namespace kelvo::lessons
