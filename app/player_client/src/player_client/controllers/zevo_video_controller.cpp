#include "player_client/controllers/zevo_video_controller.h"

#include "core/services/app_lifecycle.h"

namespace kelvo::player_client {

ZevoVideoController::~ZevoVideoController() { unregisterObserver(); }

void ZevoVideoController::baseInitialize() {
  if (_observing) return;
  _observing = true;
  // The controller is the connections' context: a controller that is gone is
  // no longer told, so the notifier holds it only weakly.
  AppLifecycle& lifecycle = AppLifecycle::instance();
  _paused = connect(&lifecycle, &AppLifecycle::paused, this, [this] { pauseRender(true); });
  _resumed = connect(&lifecycle, &AppLifecycle::resumed, this, [this] { pauseRender(false); });
}

void ZevoVideoController::baseDispose() {
  unregisterObserver();
  _disposed = true;
}

void ZevoVideoController::unregisterObserver() {
  if (!_observing) return;
  _observing = false;
  disconnect(_paused);
  disconnect(_resumed);
}

}  // namespace kelvo::player_client
