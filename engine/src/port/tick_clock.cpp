// Clocks.
#include "port/tick_clock.h"

#include <ctime>

namespace vel {

// Reads the system clocks: the wall clock moves when the system time is set, while the tick comes
// from the monotonic one and suits measuring spans.
int64_t wallClockMs()
{
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    const auto seconds = static_cast<uint32_t>(ts.tv_sec);
    return static_cast<int64_t>(seconds) * 1000 + ts.tv_nsec / 1000000;
}

int64_t wallClockUs()
{
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

uint32_t tickMs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    const uint64_t ms = static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
    // The cast keeps the low 32 bits: 4294967296 ms gives 0.
    return static_cast<uint32_t>(ms);
}

}  // namespace vel
