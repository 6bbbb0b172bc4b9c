// Start-up: reads the configuration record and moves logging into the log folder.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "log_sink.h"
#include "zevo_tools/log.h"
#include "zevo_tools/sdk_config.h"

namespace ZEVO::ZEVOSdk {
namespace {

constexpr const char* kTag = "ZEVO_TOOLS";

// N comes from the array's type, so the read stops at the field's end: a 32-byte version without a
// closing zero gives 32 characters.
template <size_t N>
std::string field(const char (&text)[N]) {
  return std::string(text, strnlen(text, N));
}

// Takes the error number by value, so that calls made while logging cannot change it before it is
// turned into text.
void logError(const char* function, int line, const char* what, const std::string& path, int error) {
  CLog::GetInstance().LogA(__FILE__, function, line, E_LOG_ERROR, kTag, "%s %s: %s", what, path.c_str(),
                           std::strerror(error));
}

// Makes every missing folder of the path, each open to its owner only.
bool makeFolders(const std::string& folder) {
  // Starts at index 1 to skip the root slash. "/var/log/zevo" gives "/var", then "/var/log", and
  // finally the whole path when no slash is left.
  for (size_t end = folder.find('/', 1);; end = folder.find('/', end + 1)) {
    const std::string part = folder.substr(0, end);
    if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
      logError(__func__, __LINE__, "cannot create log folder", part, errno);
      return false;
    }
    // Must come before the loop's step, where npos + 1 would wrap to 0 and start the search over.
    if (end == std::string::npos) break;
  }
  struct stat info {};
  // EEXIST above is also reported for a plain file of that name, so the final path is checked to
  // be a folder.
  if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
    logError(__func__, __LINE__, "log folder is not a folder", folder, ENOTDIR);
    return false;
  }
  return true;
}

std::string logFileName() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char name[64];
  std::strftime(name, sizeof name, "zevo_tools_%Y%m%d_%H%M%S.log", &local);
  return name;
}

// A name that logFileName made: "zevo_tools_" + 8 digits + "_" + 6 digits + ".log".
bool isLogFileName(const std::string& name) {
  static const std::string prefix = "zevo_tools_";
  static const std::string suffix = ".log";
  // Checking the length first keeps the subtraction below from wrapping on short names. The 15 is
  // 8 digits, an underscore and 6 digits.
  if (name.size() != prefix.size() + 15 + suffix.size()) return false;
  if (name.compare(0, prefix.size(), prefix) != 0 || name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) {
    return false;
  }
  for (size_t i = prefix.size(); i < prefix.size() + 15; ++i) {
    const bool separator = i == prefix.size() + 8;
    if (separator ? name[i] != '_' : (name[i] < '0' || name[i] > '9')) return false;
  }
  return true;
}

// Every start opens a new file; only the newest few are kept. The names sort
// by their date and time, and nothing but our own regular files is removed.
void removeOldLogFiles(const std::string& folder) {
  constexpr size_t kKeptFiles = 5;
  std::error_code error;
  std::vector<std::string> names;
  // With the error code passed in, a folder that cannot be opened gives an empty listing instead
  // of an exception, and nothing is removed.
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    const std::string name = entry.path().filename().string();
    if (isLogFileName(name) && entry.is_regular_file(error) && !entry.is_symlink(error)) names.push_back(name);
  }
  if (names.size() <= kKeptFiles) return;
  std::sort(names.begin(), names.end());
  // With 7 names, indexes 0 and 1 are removed and the newest 5 stay. Adding on the left avoids an
  // unsigned subtraction.
  for (size_t i = 0; i + kKeptFiles < names.size(); ++i) {
    const std::string path = folder + "/" + names[i];
    if (::unlink(path.c_str()) != 0) logError(__func__, __LINE__, "cannot remove old log file", path, errno);
  }
}

}  // namespace

bool Init(const ZEVOSdkConfig* config) {
  CLog& log = CLog::GetInstance();
  if (config == nullptr) {
    log.LogA(__FILE__, __func__, __LINE__, E_LOG_ERROR, kTag, "init without a configuration");
    return false;
  }
  std::string folder = field(config->logFolder);
  // Separators are unified before trailing ones are cut: "\data\logs\" becomes "/data/logs", while
  // a lone "/" is kept.
  for (char& c : folder) {
    if (c == '\\') c = '/';
  }
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  if (folder.empty()) {
    log.LogA(__FILE__, __func__, __LINE__, E_LOG_ERROR, kTag, "init without a log folder");
    return false;
  }
  if (!makeFolders(folder)) return false;

  const std::string path = folder + "/" + logFileName();
  // A second Init within the same second builds the same name, and O_APPEND then continues that
  // file. O_NOFOLLOW refuses a symbolic link in the file's place.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    logError(__func__, __LINE__, "cannot open log file", path, errno);
    return false;
  }
  // Switches before the clean-up, so failed removals are logged in the new file, which also counts
  // among the files kept.
  LogSink::instance().useFile(fd);
  removeOldLogFiles(folder);
  // The temporary strings live until the whole call ends, so their c_str() pointers stay valid
  // while the line is formatted.
  log.LogA(__FILE__, __func__, __LINE__, E_LOG_INFO, kTag, "init app id:%s version:%s product:%s service:%s file:%s",
           field(config->appId).c_str(), field(config->appVersion).c_str(), field(config->productName).c_str(),
           field(config->serviceName).c_str(), path.c_str());
  return true;
}

}  // namespace ZEVO::ZEVOSdk
