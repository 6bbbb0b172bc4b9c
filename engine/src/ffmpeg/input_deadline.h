// The time limits of blocking input calls, one mechanism for the live reader,
// the recorded-stream engine and the remux: an open attempt ends at its
// deadline whatever protocol it waits on, and a read that receives nothing for
// the idle limit fails.
#pragma once

#include <atomic>
#include <cstdint>

namespace vel::ffx {

// How long a read may receive nothing before it fails: 10 s.
uint32_t idleLimitMs();
// How long an open attempt without a shorter limit of its own may last: twice the idle limit.
uint32_t openAttemptLimitMs();
// How long all the open attempts of one recorded input may take together:
// three open attempt limits, a minute.
uint32_t openDeadlineMs();
// Tests that cannot wait the limits out shorten them; 0 restores them.
void setIdleLimitForTesting(uint32_t ms);

// The deadline of an input's current blocking step, set before the step and
// asked by the input's interrupt callback (FFmpeg asks it while it waits on
// any protocol).
class InputDeadline {
public:
    // The step may last `limitMs`, counted from `graceMs` after now.
    void start(uint32_t limitMs, uint32_t graceMs = 0);
    // No limit until the next start.
    void clear() { armed_.store(false, std::memory_order_release); }
    // True once the step ran past its limit.
    bool passed() const;
    // True once `ms` have passed since the base (now + grace at the start).
    bool passedAfter(uint32_t ms) const;
    uint32_t base() const { return static_cast<uint32_t>(step_.load(std::memory_order_acquire) >> 32); }
    // The limit of the step last started.
    uint32_t limitMs() const { return static_cast<uint32_t>(step_.load(std::memory_order_acquire)); }

private:
    std::atomic<bool> armed_{false};
    // The base in the upper half and the limit in the lower: a callback never sees one without the other.
    std::atomic<uint64_t> step_{0};
};

}  // namespace vel::ffx
