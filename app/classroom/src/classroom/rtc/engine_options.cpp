/*
 * Builds the option map for loading the engine, a printable form of that map, and the signature
 * for the service registration. engineOptions fills the map from the cached settings and leaves
 * some keys out by platform or setting; optionsLogForm works on a copy, so logging does not alter
 * what the engine gets. The functions keep no state, and the push stream names come from the
 * caller.
 */
#include "classroom/rtc/engine_options.h"

#include "classroom/rtc/rtc_key.h"
#include "core/net/address_log_form.h"
#include "core/services/app_config.h"
#include "core/services/utils.h"

namespace kelvo::classroom {

namespace {

const char* vendorText(VendorType vendor) {
  switch (vendor) {
    case VendorType::zelto: return "zelto";
    case VendorType::arvena: return "arvena";
    case VendorType::vc: return "morva";
    case VendorType::automatic: break;
  }
  return nullptr;
}

int32_t vendorLogLevel(SDKLogLevelType level) {
  switch (level) {
    case SDKLogLevelType::none: return 7;
    case SDKLogLevelType::debug: return 1;
    case SDKLogLevelType::error: return 4;
    case SDKLogLevelType::info: return 2;
  }
  return 7;
}

}  // namespace

toolkit::EncodableMap engineOptions(const CacheModel& cache, PlatformKind platform,
                                    const std::optional<TestPushSessions>& sessions) {
  const DebugParamModel& debug = cache.debugParam;
  toolkit::EncodableMap options;
  // For VendorType::automatic the text is null and the key is left out of the map.
  if (const char* vendor = vendorText(debug.vendor)) options[RtcKey::vendorName] = vendor;
  options[RtcKey::fecName] = debug.enableFec;
  // Present only for the test environment, unlike the FEC flag above, which is written as true or
  // false.
  if (debug.environment == EnvironmentType::test) options[RtcKey::textEnvironmentName] = true;
  options[RtcKey::watermarkName] = debug.enableCameraTimeStamp;
  options[RtcKey::cameraPreviewFlipX] = cache.setting.enableCameraFlipX;
  if (debug.enablePushRTMP && sessions) {
    options[RtcKey::pushAddr] = (AppConfig::pushAddr() + sessions->main).toStdString();
    options[RtcKey::pullAddr] = (AppConfig::pullFlvAddr() + sessions->main + QStringLiteral(".flv")).toStdString();
    options[RtcKey::pushAddrAux] = (AppConfig::pushAddr() + sessions->aux).toStdString();
    options[RtcKey::pullAddrAux] = (AppConfig::pullFlvAddr() + sessions->aux + QStringLiteral(".flv")).toStdString();
  }
  options[RtcKey::vendorLogLevel] = vendorLogLevel(debug.vendorLogLevel);
  // Sent as decimal text, so a decoder of 1 becomes "1", whereas the log level above goes as an
  // integer.
  if (platform == PlatformKind::android) options[RtcKey::decodeType] = std::to_string(debug.decoder);
  if (platform == PlatformKind::macos) options[RtcKey::hardwareEncode] = false;
  return options;
}

QString optionsLogForm(const toolkit::EncodableMap& options) {
  toolkit::EncodableMap shown = options;
  // A new option that holds an address has to join this list, or it is logged in full.
  for (const char* key : {RtcKey::pushAddr, RtcKey::pullAddr, RtcKey::pushAddrAux, RtcKey::pullAddrAux}) {
    const auto entry = shown.find(toolkit::EncodableValue(key));
    if (entry == shown.end()) continue;
    if (const auto* address = entry->second.GetIf<std::string>()) {
      entry->second = addressLogForm(QString::fromStdString(*address)).toStdString();
    }
  }
  return QString::fromStdString(toolkit::ToDebugString(shown));
}

QString userSignature(const QString& serviceName, const QString& roomId, const QString& userId,
                      const QString& secret) {
  // Labels and order are part of the digest: service s, room r and user u give
  // "app_name__sroom_id__ruid__u", followed by the secret.
  return Utils::generateMD5(QStringLiteral("app_name__") + serviceName + QStringLiteral("room_id__") + roomId +
                            QStringLiteral("uid__") + userId + secret);
}

}  // namespace kelvo::classroom
