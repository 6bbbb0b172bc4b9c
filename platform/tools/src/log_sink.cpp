// The logger's output descriptor, shared by every thread.
#include "log_sink.h"

#include <unistd.h>

#include <cerrno>

namespace ZEVO::ZEVOSdk {

LogSink& LogSink::instance() {
  static LogSink* const sink = new LogSink;
  return *sink;
}

void LogSink::write(std::string_view line) {
  const std::lock_guard lock(mutex_);
  while (!line.empty()) {
    const ssize_t written = ::write(fd_, line.data(), line.size());
    if (written < 0 && errno == EINTR) continue;
    // Other failures drop the rest of the line, as the logger has no place left to report them.
    if (written <= 0) return;
    // After a partial write the loop continues under the same lock, so no other line gets in
    // between.
    line.remove_prefix(static_cast<size_t>(written));
  }
}

void LogSink::useFile(int fd) {
  const std::lock_guard lock(mutex_);
  if (fd_ != 2) ::close(fd_);
  fd_ = fd;
}

}  // namespace ZEVO::ZEVOSdk
