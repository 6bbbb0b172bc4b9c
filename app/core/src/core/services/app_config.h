// The application's fixed values and the settings that stand in for built-in
// ones, the process-wide flags shared by the start-up and the mobile tab shell,
// and the choice of log level and folder.
#pragma once

#include "core/log/log_level.h"

#include <QColor>
#include <QFuture>
#include <QString>
#include <optional>

namespace kelvo {

class VolumeController;

class AppConfig {
public:
  static QString appVersion() { return QStringLiteral("1.7.0"); }
  static QString imei() { return QStringLiteral("vantro"); }
  static QString uid() { return QStringLiteral("vantro"); }
  static QString serviceName() { return QStringLiteral("ovela_education"); }
  static QString channelId() { return QStringLiteral("videoCloudDemo_test"); }

  // Values that identify the application to outside services: settings under
  // "config/", with the shipped values as defaults. Never logged.
  static QString appId();
  static QString appKey();
  static QString secret();
  static QString pushAddr();
  static QString pullFlvAddr();
  // The signalling servers as the debug page shows them ("wss://" host "/rtc").
  static QString onlineRoomServer();
  static QString testRoomServer();

  // Path of the settings cache file, set by its first load.
  static QString cacheInfoPath;

  static inline const QColor lineLightGray{0xF0, 0xF2, 0xF5};
  static inline const QColor lineGray{0xE6, 0xE6, 0xE6};
  static inline const QColor textBlueColor{0x16, 0x77, 0xFF};
  static inline const QColor textGray{0x66, 0x66, 0x66};
  static inline const QColor textBlack{0x33, 0x33, 0x33};
  static inline const QColor btnHoverBgColor{0x18, 0x1B, 0x26};
  static inline const QColor btnRed{0xEB, 0x55, 0x4B};
  static constexpr int fontWeightBold = 600;
  static constexpr int fontWeightMedium = 500;
  static constexpr int fontWeightRegular = 400;
  static constexpr int fontWeightNormal = 300;

  // Process-wide flags.
  static std::optional<bool> isShowIntroPage;
  static int selectIndex;
  static VolumeController* optVolumeController;
  static std::optional<double> optBrightnessValue;
};

// Sets the level at once, then the log folder; fails when no folder is found.
QFuture<void> setLogLevel(LogLevel level);
// The application data folder (log folder and settings cache file).
QFuture<QString> getWindowsLocalDataDirPath();

}  // namespace kelvo
