// Manual-reset event.
#include "port/manual_reset_event.h"

#include <chrono>

namespace vel {

// Keeps a flag that wait reads but doesn't clear, so one set lets every waiter through until
// reset, and a set made before the wait still counts.
void ManualResetEvent::set()
{
    {
        std::lock_guard lock(mutex_);
        set_ = true;
    }
    signalled_.notify_all();
}

void ManualResetEvent::reset()
{
    std::lock_guard lock(mutex_);
    set_ = false;
}

bool ManualResetEvent::wait(uint32_t waitMs)
{
    std::unique_lock lock(mutex_);
    return signalled_.wait_for(lock, std::chrono::milliseconds(waitMs), [this] { return set_; });
}

}  // namespace vel
