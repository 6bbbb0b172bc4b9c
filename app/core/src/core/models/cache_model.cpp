/*
 * Turns the settings cache into JSON and back, and does so tolerantly: a value of the wrong type
 * does not fail the read. fromJson starts from defaults() and lets one ObjectReader per JSON
 * object overwrite the fields it can read, so a field left untouched still holds its default and
 * its key lands in the caller's list. toJson writes the same keys under the same three objects, so
 * a key renamed on one side must be renamed on the other.
 */
#include "core/models/cache_model.h"

#include "core/services/app_config.h"

#include <QRandomGenerator>
#include <limits>
#include <string>

namespace kelvo {

namespace {

using Json = nlohmann::ordered_json;

// Reads the values of one object of the file; what cannot be read keeps the
// value it had (the default) and is noted by its key.
class ObjectReader {
public:
  // Keeps pointers into `root`, to `name` and to the list, so these must outlive the reader. If
  // `name` is missing or not an object, _object stays null and each key asked for is noted:
  // "setting": 5 gives four entries, starting with "setting.enableCamera".
  ObjectReader(const Json& root, const char* name, QStringList* unreadable)
      : _name(name), _unreadable(unreadable) {
    const auto found = root.is_object() ? root.find(name) : root.end();
    if (root.is_object() && found != root.end() && found->is_object()) _object = &*found;
  }

  void boolean(const char* key, bool& value) {
    if (const Json* found = member(key); found && found->is_boolean()) {
      value = found->get<bool>();
    } else {
      note(key);
    }
  }
  void integer(const char* key, qint64& value) {
    if (const Json* found = member(key); found && found->is_number_integer()) {
      value = found->get<qint64>();
    } else {
      note(key);
    }
  }
  void integer(const char* key, int& value) {
    // The wide read notes a missing or mistyped key itself and leaves `read` at the current value,
    // which fits an int, so the key is not noted twice. 3000000000 passes the wide read but fails
    // the range check: it is noted and `value` stays.
    qint64 read = value;
    integer(key, read);
    if (read >= std::numeric_limits<int>::min() && read <= std::numeric_limits<int>::max()) {
      value = static_cast<int>(read);
    } else {
      note(key);
    }
  }
  // An enumeration index from 0 up to, not including, `count`.
  template<class Enum>
  void index(const char* key, int count, Enum& value) {
    // The range is tested before the cast, so the enumeration gets no undeclared value as long as
    // `count` matches it: with a count of 4, 3 is taken while 4 and -1 are noted.
    if (const Json* found = member(key);
        found && found->is_number_integer() && found->get<qint64>() >= 0 && found->get<qint64>() < count) {
      value = static_cast<Enum>(found->get<qint64>());
    } else {
      note(key);
    }
  }
  void text(const char* key, QString& value) {
    if (const Json* found = member(key); found && found->is_string()) {
      value = QString::fromStdString(found->get<std::string>());
    } else {
      note(key);
    }
  }

private:
  const Json* member(const char* key) const {
    if (!_object) return nullptr;
    const auto found = _object->find(key);
    return found == _object->end() ? nullptr : &*found;
  }
  void note(const char* key) {
    if (_unreadable) _unreadable->append(QLatin1String(_name) + QLatin1Char('.') + QLatin1String(key));
  }

  const char* _name;
  QStringList* _unreadable;
  const Json* _object = nullptr;
};

// The bound is exclusive, so ids run from 0 to 99999998.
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

CacheModel CacheModel::fromJson(const Json& json, QStringList* unreadable) {
  CacheModel model = defaults();
  // The version does not fall back to its default: if missing or not text it becomes empty, and it
  // is not added to `unreadable`. The tests must precede json["version"], since operator[] on a
  // const object needs an existing key.
  model.version = json.is_object() && json.contains("version") && json["version"].is_string()
                      ? QString::fromStdString(json["version"].get<std::string>())
                      : QString();
  ObjectReader user(json, "user", unreadable);
  user.integer("userId", model.user.userId);
  user.integer("presonalRoomId", model.user.presonalRoomId);
  // Has to stay between the two reads: a file with userId 42 and no nickname then yields "42", not
  // the digits of the random id that defaults() drew.
  model.user.nickname = QString::number(model.user.userId);
  user.text("nickname", model.user.nickname);
  ObjectReader setting(json, "setting", unreadable);
  setting.boolean("enableCamera", model.setting.enableCamera);
  setting.boolean("enableMic", model.setting.enableMic);
  setting.boolean("enableLoudSpeaker", model.setting.enableLoudSpeaker);
  setting.boolean("enableCameraFlipX", model.setting.enableCameraFlipX);
  ObjectReader debug(json, "debugParam", unreadable);
  DebugParamModel& d = model.debugParam;
  debug.index("liveResolution", DebugParamModel::videoResolutionCount, d.liveResolution);
  debug.index("screenCaptureResolution", DebugParamModel::videoResolutionCount, d.screenCaptureResolution);
  debug.index("videoProfile", DebugParamModel::videoProfileCount, d.videoProfile);
  // These literal counts equal the sizes of the enumerations; a new enumerator needs a higher
  // count here, or its index is refused.
  debug.index("environment", 2, d.environment);
  debug.index("sdkLogLevel", 4, d.sdkLogLevel);
  debug.index("vendorLogLevel", 4, d.vendorLogLevel);
  debug.index("vendor", 4, d.vendor);
  debug.boolean("isShowStreamStatus", d.isShowStreamStatus);
  debug.boolean("enableFec", d.enableFec);
  debug.boolean("enablePushRTMP", d.enablePushRTMP);
  debug.boolean("enableCameraTimeStamp", d.enableCameraTimeStamp);
  debug.integer("decoder", d.decoder);
  debug.integer("encoder", d.encoder);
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
  // Enumerations go out as their integer values, the form that index() takes back:
  // VendorType::arvena is written as 2.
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
