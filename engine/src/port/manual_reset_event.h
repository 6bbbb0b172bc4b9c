// Manual-reset event: stays signalled until reset, waking every waiter meanwhile.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace vel {

class ManualResetEvent {
public:
    void set();
    void reset();
    // True when the event was (or became) signalled within waitMs.
    bool wait(uint32_t waitMs);

private:
    std::mutex mutex_;
    std::condition_variable signalled_;
    bool set_ = false;
};

}  // namespace vel
