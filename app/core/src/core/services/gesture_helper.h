// Turns one vertical drag into a value between min and max.
#pragma once

#include <QPointF>
#include <functional>

namespace kelvo {

// Only vertical drags are used; the direction is kept in the signature so that
// callers say which one they mean.
enum class GestureDir { Vertical };

class GestureHelper {
public:
  using ValueCallback = std::function<void(double)>;

  GestureHelper(QPointF extent, GestureDir direction, double min, double max, double value,
                ValueCallback onStart = {}, ValueCallback onUpdate = {}, ValueCallback onEnd = {});

  void start(QPointF offset);
  void update(QPointF offset);
  void end();
  double lastValue() const { return _lastValue; }

private:
  QPointF _extent;
  double _min;
  double _max;
  double _value;
  ValueCallback _onStart;
  ValueCallback _onUpdate;
  ValueCallback _onEnd;
  QPointF _startOffset;
  double _lastValue;
};

}  // namespace kelvo
