// The system volume for the mobile lesson pages, through the volume channel.
#pragma once

#include <QFuture>
#include <optional>

namespace kelvo {

class VolumeController {
public:
  // Asks the native side to show the system's volume display again.
  QFuture<void> enableSystemUI();
  // An absent volume changes nothing and sends nothing.
  QFuture<void> setVolume(std::optional<double> volume);
  std::optional<double> lastVolume() const { return _volume; }

private:
  std::optional<double> _volume;
};

}  // namespace kelvo
