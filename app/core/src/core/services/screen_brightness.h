// The screen's brightness, 0 to 1, as the platform reports it.
#pragma once

#include <QFuture>
#include <QString>

namespace kelvo {

class ScreenBrightness {
public:
  // The brightness of the first backlight the system lists; a screen without
  // one (a desktop monitor, a virtual display) counts as full brightness.
  static QFuture<double> current();
  // The same read from a folder laid out like /sys/class/backlight.
  static double readBacklight(const QString& folder);
};

}  // namespace kelvo
