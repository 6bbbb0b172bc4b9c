// Helpers for reading what the logger wrote into a log folder.
#include "log_files.h"

#include <algorithm>
#include <cstring>
#include <sstream>

#include "kelvo_testing/files.h"

namespace zevo_tools_test {

// Fills a logger configuration for a test and reads back what was logged: the folder's regular
// files are listed, sorted, then split into lines in that order. A folder name too long for its
// field is cut to leave one zero byte as terminator.
ZEVO::ZEVOSdk::ZEVOSdkConfig configWithFolder(const std::string& folder) {
  ZEVO::ZEVOSdk::ZEVOSdkConfig config{};
  std::memcpy(config.logFolder, folder.data(), std::min(folder.size(), sizeof config.logFolder - 1));
  return config;
}

std::vector<std::filesystem::path> logFilesIn(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.is_regular_file()) files.push_back(entry.path());
  }
  // Directory iteration order is unspecified, so sorting keeps the joined lines repeatable.
  std::sort(files.begin(), files.end());
  return files;
}

std::vector<std::string> logLinesIn(const std::filesystem::path& folder) {
  std::vector<std::string> lines;
  for (const auto& file : logFilesIn(folder)) {
    std::istringstream text(kelvo::testing::readFile(file));
    for (std::string line; std::getline(text, line);) lines.push_back(line);
  }
  return lines;
}

}  // namespace zevo_tools_test
