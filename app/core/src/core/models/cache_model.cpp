#include "core/models/cache_model.h"

#include "core/services/app_config.h"

#include <QRandomGenerator>
#include <stdexcept>
#include <string>

namespace kelvo {

namespace {

using Json = nlohmann::ordered_json;

const Json& member(const Json& object, const char* key) {
  if (!object.is_object() || !object.contains(key)) {
    throw std::runtime_error(std::string("settings cache: missing \"") + key + "\"");
  }
  return object.at(key);
}

bool boolean(const Json& object, const char* key) {
  const Json& value = member(object, key);
  if (!value.is_boolean()) throw std::runtime_error(std::string("settings cache: \"") + key + "\" is not a boolean");
  return value.get<bool>();
}

qint64 integer(const Json& object, const char* key) {
  const Json& value = member(object, key);
  if (!value.is_number_integer()) {
    throw std::runtime_error(std::string("settings cache: \"") + key + "\" is not an integer");
  }
  return value.get<qint64>();
}

int index(const Json& object, const char* key, int count) {
  const qint64 value = integer(object, key);
  if (value < 0 || value >= count) {
    throw std::runtime_error(std::string("settings cache: \"") + key + "\" is out of range");
  }
  return static_cast<int>(value);
}

QString text(const Json& object, const char* key) {
  const Json& value = member(object, key);
  if (!value.is_string()) throw std::runtime_error(std::string("settings cache: \"") + key + "\" is not a text");
  return QString::fromStdString(value.get<std::string>());
}

qint64 randomId() { return QRandomGenerator::securelySeeded().bounded(qint64(99999999)); }

}  // namespace

CacheModel CacheModel::defaults() {
  CacheModel model;
  model.version = AppConfig::appVersion();
  model.user.userId = randomId();
  model.user.presonalRoomId = randomId();
  model.user.nickname = QString::number(model.user.userId);
  return model;
}

CacheModel CacheModel::fromJson(const Json& json) {
  CacheModel model;
  model.version = json.is_object() && json.contains("version") && json["version"].is_string()
                      ? QString::fromStdString(json["version"].get<std::string>())
                      : QString();
  const Json& user = member(json, "user");
  model.user.userId = integer(user, "userId");
  model.user.presonalRoomId = integer(user, "presonalRoomId");
  model.user.nickname = text(user, "nickname");
  const Json& setting = member(json, "setting");
  model.setting.enableCamera = boolean(setting, "enableCamera");
  model.setting.enableMic = boolean(setting, "enableMic");
  model.setting.enableLoudSpeaker = boolean(setting, "enableLoudSpeaker");
  model.setting.enableCameraFlipX = boolean(setting, "enableCameraFlipX");
  const Json& debug = member(json, "debugParam");
  DebugParamModel& d = model.debugParam;
  d.liveResolution = index(debug, "liveResolution", DebugParamModel::videoResolutionCount);
  d.screenCaptureResolution = index(debug, "screenCaptureResolution", DebugParamModel::videoResolutionCount);
  d.videoProfile = index(debug, "videoProfile", DebugParamModel::videoProfileCount);
  d.environment = static_cast<EnvironmentType>(index(debug, "environment", 2));
  d.sdkLogLevel = static_cast<SDKLogLevelType>(index(debug, "sdkLogLevel", 4));
  d.vendorLogLevel = static_cast<SDKLogLevelType>(index(debug, "vendorLogLevel", 4));
  d.vendor = static_cast<VendorType>(index(debug, "vendor", 4));
  d.isShowStreamStatus = boolean(debug, "isShowStreamStatus");
  d.enableFec = boolean(debug, "enableFec");
  d.enablePushRTMP = boolean(debug, "enablePushRTMP");
  d.enableCameraTimeStamp = boolean(debug, "enableCameraTimeStamp");
  d.decoder = static_cast<int>(integer(debug, "decoder"));
  d.encoder = static_cast<int>(integer(debug, "encoder"));
  return model;
}

Json CacheModel::toJson() const {
  Json json;
  json["version"] = version.toStdString();
  json["user"] = Json{{"userId", user.userId}, {"presonalRoomId", user.presonalRoomId},
                      {"nickname", user.nickname.toStdString()}};
  json["setting"] = Json{{"enableCamera", setting.enableCamera}, {"enableMic", setting.enableMic},
                         {"enableLoudSpeaker", setting.enableLoudSpeaker},
                         {"enableCameraFlipX", setting.enableCameraFlipX}};
  const DebugParamModel& d = debugParam;
  json["debugParam"] = Json{{"liveResolution", d.liveResolution},
                            {"screenCaptureResolution", d.screenCaptureResolution},
                            {"videoProfile", d.videoProfile},
                            {"environment", static_cast<int>(d.environment)},
                            {"sdkLogLevel", static_cast<int>(d.sdkLogLevel)},
                            {"vendorLogLevel", static_cast<int>(d.vendorLogLevel)},
                            {"vendor", static_cast<int>(d.vendor)},
                            {"isShowStreamStatus", d.isShowStreamStatus},
                            {"enableFec", d.enableFec},
                            {"enablePushRTMP", d.enablePushRTMP},
                            {"enableCameraTimeStamp", d.enableCameraTimeStamp},
                            {"decoder", d.decoder},
                            {"encoder", d.encoder}};
  return json;
}

}  // namespace kelvo
