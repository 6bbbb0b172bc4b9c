// Log sink.
#include "foundation/engine_log.h"

#include "port/debug_output.h"
#include "port/os_thread.h"
#include "port/tick_clock.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>

namespace vel {
namespace {

// Written by the host before playback and read on every engine thread; atomics
// keep a late change well-defined.
std::atomic<bool> gEnabled{false};
std::atomic<int> gMinimumLevel{2};
std::atomic<LogCallback> gCallback{nullptr};

}  // namespace

void setLogEnabled(bool enabled, int minimumLevel)
{
    gMinimumLevel.store(minimumLevel, std::memory_order_relaxed);
    gEnabled.store(enabled, std::memory_order_relaxed);
}

void setLogCallback(LogCallback callback)
{
    gCallback.store(callback, std::memory_order_relaxed);
}

void engineLog(int level, const char* format, ...)
{
    if (!gEnabled.load(std::memory_order_relaxed) || level < gMinimumLevel.load(std::memory_order_relaxed))
        return;
    char buffer[512];
    const LogCallback callback = gCallback.load(std::memory_order_relaxed);
    int prefix = 0;
    if (!callback) {
        prefix = std::snprintf(buffer, sizeof buffer, "[%lld][%d] ", static_cast<long long>(wallClockUs()),
                               static_cast<int>(OsThread::currentId()));
        if (prefix < 0)
            prefix = 0;
    }
    va_list args;
    va_start(args, format);
    int written = std::vsnprintf(buffer + prefix, sizeof buffer - static_cast<size_t>(prefix), format, args);
    va_end(args);
    if (callback) {
        // The host gets the characters actually in the buffer, not the untruncated length.
        int64_t length = -1;
        if (written >= 0)
            length = written < static_cast<int>(sizeof buffer) ? written : static_cast<int>(sizeof buffer) - 1;
        callback(level, buffer, length);
        return;
    }
    if (written < 0)
        buffer[prefix] = '\0';
    debugOutput(buffer);
}

}  // namespace vel
