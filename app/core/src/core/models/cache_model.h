// The settings cache in memory: classroom switches, engine and debug
// parameters and a generated user record, with its exact JSON form.
#pragma once

#include <QString>
#include <QStringList>
#include <nlohmann/json.hpp>

namespace kelvo {

enum class SDKLogLevelType { none = 0, error = 1, info = 2, debug = 3 };
enum class EnvironmentType { online = 0, test = 1 };
enum class VendorType { automatic = 0, zelto = 1, arvena = 2, vc = 3 };

struct UserModel {
  qint64 userId = 0;
  qint64 presonalRoomId = 0;
  QString nickname;
};

struct SettingModel {
  bool enableCamera = true;
  bool enableMic = true;
  bool enableLoudSpeaker = true;
  bool enableCameraFlipX = true;
};

struct DebugParamModel {
  // Index of the room's video-resolution enumeration (0 720p, 1 1080p).
  int liveResolution = 0;
  int screenCaptureResolution = 0;
  // Index of the camera-profile enumeration (0 to 15); 9 is 480p at 8.
  int videoProfile = 9;
  EnvironmentType environment = EnvironmentType::online;
  SDKLogLevelType sdkLogLevel = SDKLogLevelType::info;
  SDKLogLevelType vendorLogLevel = SDKLogLevelType::info;
  VendorType vendor = VendorType::zelto;
  bool isShowStreamStatus = false;
  bool enableFec = false;
  bool enablePushRTMP = true;
  bool enableCameraTimeStamp = false;
  int decoder = 0;
  int encoder = 0;

  static constexpr int videoResolutionCount = 2;
  static constexpr int videoProfileCount = 16;
};

struct CacheModel {
  QString version;
  UserModel user;
  SettingModel setting;
  DebugParamModel debugParam;

  // Defaults of this application version, with a freshly generated user.
  static CacheModel defaults();
  // A value that is missing, of the wrong type or an enumeration index out of
  // range takes its default, and its key ("debugParam.environment") is added
  // to `unreadable`; every other value is read as it stands.
  static CacheModel fromJson(const nlohmann::ordered_json& json, QStringList* unreadable = nullptr);
  nlohmann::ordered_json toJson() const;
};

}  // namespace kelvo
