// Filling the start-up record field by field.
#include "sdk_config_record.h"

#include <algorithm>

namespace vantro_common_plugin {

namespace {

// Copies the text as plain bytes (never as a format), cut to leave the final zero.
template <size_t N>
void CopyField(char (&field)[N], std::string_view text) {
  const size_t length = std::min(text.size(), N - 1);
  std::copy_n(text.data(), length, field);
  field[length] = '\0';
}

}  // namespace

ZEVO::ZEVOSdk::ZEVOSdkConfig BuildSdkConfig(std::string_view app_id, std::string_view app_version,
                                            std::string_view log_folder) {
  ZEVO::ZEVOSdk::ZEVOSdkConfig config{};
  CopyField(config.productName, "demo");
  CopyField(config.appVersion, app_version);
  CopyField(config.serviceName, "demo");
  CopyField(config.logFolder, log_folder);
  CopyField(config.appId, app_id);
  return config;
}

bool FitsLogFolder(std::string_view log_folder) {
  return log_folder.size() < sizeof(ZEVO::ZEVOSdk::ZEVOSdkConfig::logFolder);
}

}  // namespace vantro_common_plugin
