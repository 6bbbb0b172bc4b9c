// Helpers for reading what the logger wrote into a log folder.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "zevo_tools/sdk_config.h"

namespace zevo_tools_test {

// A zero-filled record naming the log folder.
ZEVO::ZEVOSdk::ZEVOSdkConfig configWithFolder(const std::string& folder);

// The log files directly in the folder, sorted by name.
std::vector<std::filesystem::path> logFilesIn(const std::filesystem::path& folder);

// The lines of all log files in the folder, without their line breaks.
std::vector<std::string> logLinesIn(const std::filesystem::path& folder);

}  // namespace zevo_tools_test
