// The engine's two clocks: the wall clock and the wrapping millisecond tick.
#pragma once

#include <cstdint>

namespace vel {

// Milliseconds since 1970-01-01 UTC; the seconds part is held in 32 bits as the
// engine's timestamps have always been.
int64_t wallClockMs();
// Microseconds since 1970-01-01 UTC (log line prefix).
int64_t wallClockUs();
// Milliseconds of a monotonic timer, truncated to 32 bits: it wraps after about
// 49.7 days, so compare ticks only with the helpers below.
uint32_t tickMs();

// Milliseconds from `from` to `to`, correct across one wrap of the tick.
inline int32_t tickDiff(uint32_t from, uint32_t to)
{
    return static_cast<int32_t>(to - from);
}

// True once `now` has reached `deadline`, across a wrap.
inline bool tickReached(uint32_t now, uint32_t deadline)
{
    return tickDiff(deadline, now) >= 0;
}

}  // namespace vel
