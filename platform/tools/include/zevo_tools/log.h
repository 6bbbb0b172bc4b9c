// The tools library's process-wide logger and its level.
//
//   ZEVO::ZEVOSdk::SetLogLevel(ZEVO::ZEVOSdk::E_LOG_INFO);
//   ZEVO::ZEVOSdk::CLog::GetInstance().LogA(__FILE__, __func__, __LINE__, ZEVO::ZEVOSdk::E_LOG_INFO,
//                                          "ZEVO_PLAYER", "create convert handle:%lld", job);
//
// A line is written when its level is at least the current level and below
// E_LOG_NONE; with the current level at E_LOG_NONE (or above) nothing is
// written. Each call writes one whole line, also when called from many threads:
//
//   2026-12-16 21:55:26.123 [4242] I/ [ZEVO_PLAYER] create (container.cpp:42) create convert handle:1
//
// (time stamp, thread id, level mark T/ D/ I/ W/ E/, tag, function, file name
// and line, message). Line breaks inside the message become spaces. Until Init
// (sdk_config.h) succeeds, lines go to standard error; afterwards to the dated
// file in the configured log folder.
//
// The format is a printf format that the caller writes; never pass text that
// came from outside as the format: log it with "%s". Null file, function or
// tag pointers are written as "-"; a null format writes nothing.
#pragma once

#include "zevo_tools/export.h"

namespace ZEVO::ZEVOSdk {

enum E_LOG_LEVEL : int {
  E_LOG_TRACE = 0,
  E_LOG_DEBUG = 1,
  E_LOG_INFO = 2,
  E_LOG_WARN = 3,
  E_LOG_ERROR = 4,
  E_LOG_NONE = 5,
};

// The level is process-wide and may be set and read from any thread. It is
// stored as given, also outside 0..5 (a level above 5 writes nothing, like 5).
// Before the first call the level is E_LOG_INFO.
ZEVO_TOOLS_EXPORT void SetLogLevel(E_LOG_LEVEL level);
ZEVO_TOOLS_EXPORT E_LOG_LEVEL GetLogLevel();

class ZEVO_TOOLS_EXPORT CLog {
 public:
  // The one logger of the process; it stays valid until the process ends.
  static CLog& GetInstance();

  void LogA(const char* file, const char* function, int line, E_LOG_LEVEL level, const char* tag,
            const char* format, ...) __attribute__((format(printf, 7, 8)));

  CLog(const CLog&) = delete;
  CLog& operator=(const CLog&) = delete;

 private:
  CLog() = default;
  ~CLog() = default;
};

}  // namespace ZEVO::ZEVOSdk
