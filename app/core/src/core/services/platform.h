// Which platform the application runs as: the operating system, or in builds
// that are not product builds a mobile platform chosen for layout work.
#pragma once

#include <QSizeF>
#include <QString>
#include <optional>

namespace kelvo {

enum class PlatformKind { windows, macos, linux, android, ios };

class Platform {
public:
  static PlatformKind kind();
  // The operating system's name as the backend expects it ("linux", "android" ...).
  static QString operatingSystemName();
  static bool isProductEnv();

  // Tests and the debug switch set the platform; nullopt goes back to detection.
  static void setOverride(std::optional<PlatformKind> kind);

  // Environment variable read once in builds that are not product builds.
  static constexpr const char* overrideVariable = "KELVO_PLATFORM";
};

bool isDeskTop();
bool isAndroidPad(QSizeF logicalWindowSize);
bool isiPad(QSizeF logicalWindowSize);

}  // namespace kelvo
