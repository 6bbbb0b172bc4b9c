// The vertical drags over a mobile player's controls: the right half of the
// screen changes the volume, the left half the screen brightness (when the
// tab shell knows it); each over a third of the screen height.
#pragma once

#include "core/services/gesture_helper.h"

#include <QPointF>
#include <functional>
#include <optional>

class QWidget;

namespace kelvo::lessons {

class VolumeBrightnessDrag {
public:
  // `changed` runs after each brightness update (the view rebuilds).
  explicit VolumeBrightnessDrag(std::function<void()> changed = {}) : _changed(std::move(changed)) {}

  // Positions are in screen coordinates; `context` gives the screen's size.
  void start(QPointF screenPosition, const QWidget* context);
  void update(QPointF screenPosition);
  void end();
  bool isActive() const { return _gesture.has_value(); }

private:
  std::function<void()> _changed;
  std::optional<GestureHelper> _gesture;
};

}  // namespace kelvo::lessons
