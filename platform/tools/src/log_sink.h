// Where the logger's lines go: standard error until Init opens a file.
#pragma once

#include <mutex>
#include <string_view>

namespace ZEVO::ZEVOSdk {

class LogSink {
 public:
  // Never destroyed, so threads that still log while the process exits find it.
  static LogSink& instance();

  // Writes the whole line in one go, serialised with every other line.
  void write(std::string_view line);
  // Takes over the open file descriptor; the previous file is closed.
  void useFile(int fd);

 private:
  LogSink() = default;

  std::mutex mutex_;
  int fd_ = 2;
};

}  // namespace ZEVO::ZEVOSdk
