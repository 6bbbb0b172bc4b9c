// Formats one log line per call and hands it to the sink.
#include "zevo_tools/log.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "log_sink.h"

namespace ZEVO::ZEVOSdk {
namespace {

// Uses the level as an index without a check, so it must lie in 0 to 4; LogA turns other values
// away first.
const char* levelMark(E_LOG_LEVEL level) {
  static const char* const marks[] = {"T/", "D/", "I/", "W/", "E/"};
  return marks[level];
}

const char* orDash(const char* text) { return text != nullptr ? text : "-"; }

// Keeps what follows the last slash or backslash: "src\a/b.cpp" gives "b.cpp", and a path without
// separators comes back whole.
const char* baseName(const char* path) {
  if (path == nullptr) return "-";
  const char* name = path;
  for (const char* p = path; *p != '\0'; ++p) {
    if (*p == '/' || *p == '\\') name = p + 1;
  }
  return name;
}

std::string timeStamp() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  // Taken from the same instant as the seconds, so the two parts cannot disagree when a second
  // rolls over.
  const auto millis =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm local{};
  localtime_r(&seconds, &local);
  char text[40];
  const size_t length = std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  std::snprintf(text + length, sizeof text - length, ".%03d", static_cast<int>(millis));
  return text;
}

__attribute__((format(printf, 1, 0))) std::string formatMessage(const char* format, va_list args) {
  char small[512];
  va_list copy;
  va_copy(copy, args);
  // The first pass uses up its argument list, so it works on a copy and leaves args for a second
  // pass.
  const int length = std::vsnprintf(small, sizeof small, format, copy);
  va_end(copy);
  if (length < 0) return "(unprintable message)";
  // The length leaves out the closing zero: 511 characters fit the small buffer, while 512 need a
  // vector of 513 bytes.
  if (static_cast<size_t>(length) < sizeof small) return std::string(small, static_cast<size_t>(length));
  std::vector<char> large(static_cast<size_t>(length) + 1);
  std::vsnprintf(large.data(), large.size(), format, args);
  return std::string(large.data(), static_cast<size_t>(length));
}

// One call, one line: a line break inside would let a logged value fake lines.
void keepOnOneLine(std::string& text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  for (char& c : text) {
    if (c == '\n' || c == '\r') c = ' ';
  }
}

}  // namespace

CLog& CLog::GetInstance() {
  static CLog* const log = new CLog;
  return *log;
}

void CLog::LogA(const char* file, const char* function, int line, E_LOG_LEVEL level, const char* tag,
                const char* format, ...) {
  // Filters before any formatting, so a suppressed line costs little. The upper bound also
  // silences everything when the current level is E_LOG_NONE, since no accepted level reaches 5.
  if (format == nullptr || level < E_LOG_TRACE || level >= E_LOG_NONE || level < GetLogLevel()) return;
  va_list args;
  va_start(args, format);
  std::string message = formatMessage(format, args);
  va_end(args);

  std::string text = timeStamp();
  text += " [" + std::to_string(::syscall(SYS_gettid)) + "] ";
  text += levelMark(level);
  text += " [";
  text += orDash(tag);
  text += "] ";
  text += orDash(function);
  text += " (";
  text += baseName(file);
  text += ":" + std::to_string(line) + ") ";
  text += message;
  // Runs over the assembled line, so breaks in the tag or function name are covered as well.
  keepOnOneLine(text);
  text += '\n';
  LogSink::instance().write(text);
}

}  // namespace ZEVO::ZEVOSdk
