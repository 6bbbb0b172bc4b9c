// The process-wide log level, read on every logging thread.
#include <atomic>

#include "zevo_tools/log.h"

namespace ZEVO::ZEVOSdk {
namespace {

std::atomic<int> currentLevel{E_LOG_INFO};

}  // namespace

void SetLogLevel(E_LOG_LEVEL level) { currentLevel.store(level, std::memory_order_relaxed); }

E_LOG_LEVEL GetLogLevel() { return static_cast<E_LOG_LEVEL>(currentLevel.load(std::memory_order_relaxed)); }

}  // namespace ZEVO::ZEVOSdk
