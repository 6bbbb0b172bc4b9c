// The tools library's start-up record as the common plug-in fills it.
#pragma once

#include <string_view>

#include "zevo_tools/sdk_config.h"

namespace vantro_common_plugin {

// Zero-filled, then "demo" as product and service name, the version, the log
// folder and the application id, each cut to its field less one byte and
// zero-terminated. The caller checks that the log folder fits (FitsLogFolder):
// a cut path names another folder.
ZEVO::ZEVOSdk::ZEVOSdkConfig BuildSdkConfig(std::string_view app_id, std::string_view app_version,
                                            std::string_view log_folder);

bool FitsLogFolder(std::string_view log_folder);

}  // namespace vantro_common_plugin
