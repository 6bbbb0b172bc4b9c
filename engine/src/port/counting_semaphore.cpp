// Counting semaphore with a timed wait.
#include "port/counting_semaphore.h"

#include <chrono>

namespace vel {

// Hands out tokens counted under one mutex: release adds one and wakes a single waiter, and wait
// checks the count again after each wake, so a spurious one takes nothing.
bool CountingSemaphore::release()
{
    {
        std::lock_guard lock(mutex_);
        if (count_ >= maximum_)
            return false;
        ++count_;
    }
    available_.notify_one();
    return true;
}

bool CountingSemaphore::wait(uint32_t waitMs)
{
    std::unique_lock lock(mutex_);
    if (!available_.wait_for(lock, std::chrono::milliseconds(waitMs), [this] { return count_ > 0; }))
        return false;
    --count_;
    return true;
}

}  // namespace vel
