/*
 * Stores the requested volume before sending it, so lastVolume reports the request and not the
 * channel's answer, which is discarded.
 */
#include "core/services/volume_controller.h"

#include "core/services/small_channels.h"

namespace kelvo {

QFuture<void> VolumeController::enableSystemUI() { return VantroVolume::enableUI(); }

QFuture<void> VolumeController::setVolume(std::optional<double> volume) {
  if (!volume) return QtFuture::makeReadyFuture();
  _volume = volume;
  return VantroVolume::set(*volume).then([](double) {});
}

}  // namespace kelvo
