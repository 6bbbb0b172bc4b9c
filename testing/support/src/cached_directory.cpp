// Generated files made once per build tree, shared by concurrent test processes.
#include "kelvo_testing/cached_directory.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace kelvo::testing {
namespace {

class FileLock {
 public:
  explicit FileLock(const std::filesystem::path& file)
      : fd_(::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644)) {
    if (fd_ < 0) throw std::runtime_error("open " + file.string() + ": " + std::strerror(errno));
    // flock locks belong to the open file description, so threads of one
    // process that each open the file exclude each other as processes do.
    while (::flock(fd_, LOCK_EX) != 0) {
      if (errno != EINTR) {
        ::close(fd_);
        throw std::runtime_error("flock " + file.string() + ": " + std::strerror(errno));
      }
    }
  }
  ~FileLock() { ::close(fd_); }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

 private:
  int fd_;
};

}  // namespace

std::filesystem::path cachedDirectory(const std::filesystem::path& cacheRoot, const std::string& key,
                                      const DirectoryMaker& make) {
  if (key.empty() || key.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_.") !=
                         std::string::npos || key.front() == '.') {
    throw std::invalid_argument("cache key must be a plain file name: " + key);
  }
  const std::filesystem::path target = cacheRoot / key;
  if (std::filesystem::is_directory(target)) return target;

  std::filesystem::create_directories(cacheRoot);
  const FileLock lock(cacheRoot / (key + ".lock"));
  if (std::filesystem::is_directory(target)) return target;

  std::string pattern = (cacheRoot / (".tmp-" + key + "-XXXXXX")).string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("mkdtemp " + pattern + ": " + std::strerror(errno));
  }
  const std::filesystem::path work(pattern);
  try {
    // mkdtemp's 0700 would keep a server that drops root (nginx workers) out.
    std::filesystem::permissions(work, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                           std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                                           std::filesystem::perms::others_exec);
    make(work);
    std::filesystem::rename(work, target);
  } catch (...) {
    std::error_code ignored;
    std::filesystem::remove_all(work, ignored);
    throw;
  }
  return target;
}

std::filesystem::path defaultCacheRoot() { return KELVO_TESTING_CACHE_DIR; }

}  // namespace kelvo::testing
