/*
 * Maps the vertical distance from the drag's start to a share of the extent's height, added to the
 * value given at construction.
 */
#include "core/services/gesture_helper.h"

#include <algorithm>

namespace kelvo {

GestureHelper::GestureHelper(QPointF extent, GestureDir, double min, double max, double value,
                             ValueCallback onStart, ValueCallback onUpdate, ValueCallback onEnd)
    : _extent(extent), _min(min), _max(max), _value(value),
      _onStart(std::move(onStart)), _onUpdate(std::move(onUpdate)), _onEnd(std::move(onEnd)),
      _lastValue(value) {}

void GestureHelper::start(QPointF offset) {
  _startOffset = offset;
  _lastValue = _value;
  if (_onStart) _onStart(_value);
}

void GestureHelper::update(QPointF offset) {
  // Screen y grows downwards, so dragging up is positive. With height 200 and value 0.3, moving
  // from y 150 to 50 gives 0.3 + 100/200 = 0.8. Each update starts from _value, so steps do not
  // add up.
  const double d = _startOffset.y() - offset.y();
  const double e = _extent.y();
  double next = _value;
  if (e != 0 && d > 0) {
    next = std::min(_value + std::min(d / e, 1.0), _max);
  } else if (e != 0 && d < 0) {
    next = std::max(_value - (-d / e), _min);
  }
  _lastValue = next;
  if (_onUpdate) _onUpdate(next);
}

void GestureHelper::end() {
  if (_onEnd) _onEnd(_lastValue);
}

}  // namespace kelvo
