/*
 * Turns a vertical drag into a volume or brightness value between 0 and 1. start picks the target
 * by the side of the window and seeds the gesture with the present value; update feeds that
 * gesture and end drops it, so both do nothing while no gesture is active.
 */
#include "lessons/mobile/volume_brightness_drag.h"

#include "core/services/app_config.h"
#include "core/services/volume_controller.h"
#include "core/views/app_bar.h"

#include <QWidget>

namespace kelvo::lessons {

void VolumeBrightnessDrag::start(QPointF screenPosition, const QWidget* context) {
  const QWidget* window = context ? context->window() : nullptr;
  const double left = window ? window->mapToGlobal(QPoint(0, 0)).x() : 0;
  const double width = appConfigScreenWidth(context);
  const QPointF extent(0, appConfigScreenHeight(context) / 3);
  // Measured from the window's left edge: with the window at 100 and a width of 390, x = 300 gives
  // 200 > 195, so the volume.
  if (screenPosition.x() - left > width / 2) {
    VolumeController* volume = AppConfig::optVolumeController;
    const double startValue = volume && volume->lastVolume() ? *volume->lastVolume() : 0;
    _gesture.emplace(extent, GestureDir::Vertical, 0, 1, startValue, nullptr, [](double value) {
      if (AppConfig::optVolumeController) AppConfig::optVolumeController->setVolume(value);
    });
  } else if (AppConfig::optBrightnessValue) {
    // Setting the screen's brightness is the platform's; the shell reads the value back.
    _gesture.emplace(extent, GestureDir::Vertical, 0, 1, *AppConfig::optBrightnessValue, nullptr,
                     [changed = _changed](double value) {
                       AppConfig::optBrightnessValue = value;
                       if (changed) changed();
                     });
  } else {
    return;
  }
  _gesture->start(screenPosition);
}

void VolumeBrightnessDrag::update(QPointF screenPosition) {
  if (_gesture) _gesture->update(screenPosition);
}

void VolumeBrightnessDrag::end() {
  if (!_gesture) return;
  _gesture->end();
  // Dropped before _changed runs, so isActive() is already false when the view rebuilds.
  _gesture.reset();
  if (_changed) _changed();
  if (AppConfig::optVolumeController) AppConfig::optVolumeController->enableSystemUI();
}

}  // namespace kelvo::lessons
