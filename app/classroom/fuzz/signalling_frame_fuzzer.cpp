// Feeds arbitrary bytes to the signalling frame reader and to the log form of
// a frame: whatever the server sends, neither may crash, hang or throw.
#include "classroom/signalling/frame_log_form.h"
#include "classroom/signalling/signalling_reader.h"
#include "core/log/logger.h"

#include <QByteArray>
#include <cstddef>
#include <cstdint>

namespace {
// Unreadable contexts are logged; millions of runs need no console.
const bool quiet = [] {
  kelvo::Logger::setLogLevel(kelvo::LogLevel::none);
  return true;
}();
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  (void)quiet;
  const QByteArray frame(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const auto read = kelvo::classroom::signalling::readFrame(frame);
  for (const auto& user : read.users) {
    for (const auto& stream : user->streams) (void)stream->value()->streamName.size();
  }
  (void)kelvo::classroom::signalling::frameLogForm(frame);
  return 0;
}
