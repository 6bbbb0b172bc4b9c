// Counting semaphore with a timed wait, the engine's stand-in for a Windows semaphore.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace vel {

class CountingSemaphore {
public:
    CountingSemaphore(int32_t initial, int32_t maximum) : count_(initial), maximum_(maximum) {}

    // Adds one token; refused (false) when the count is already at its maximum.
    bool release();
    // Takes one token, waiting at most waitMs; false when none came in time.
    bool wait(uint32_t waitMs);

private:
    std::mutex mutex_;
    std::condition_variable available_;
    int32_t count_;
    const int32_t maximum_;
};

}  // namespace vel
