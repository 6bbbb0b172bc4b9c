// What the remux tests hold a job by.
#include "remux_events.h"

namespace vel::test {

// Gathers a job's reports under one mutex and wakes the waiting test; `user` carries the object's
// address, so the object must outlive the reporting.
void RemuxEvents::callback(int64_t kind, int64_t value, int64_t user)
{
    auto* self = reinterpret_cast<RemuxEvents*>(user);
    std::lock_guard lock(self->mutex_);
    self->events_.emplace_back(kind, value);
    self->changed_.notify_all();
}

int64_t RemuxEvents::waitForOutcome(std::chrono::seconds limit)
{
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, limit, [this] { return outcomeLocked() != 1; });
    return outcomeLocked();
}

void RemuxEvents::waitForProgress()
{
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, std::chrono::seconds(90), [this] { return !events_.empty(); });
}

std::vector<std::pair<int64_t, int64_t>> RemuxEvents::events()
{
    std::lock_guard lock(mutex_);
    return events_;
}

int64_t RemuxEvents::outcomeLocked() const
{
    // Kind 1 is progress, so the first other kind is the outcome. The caller holds mutex_.
    for (const auto& [kind, value] : events_) {
        if (kind != 1)
            return kind;
    }
    return 1;
}

}  // namespace vel::test
