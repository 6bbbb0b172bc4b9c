// Close finisher.
#include "registry/close_finisher.h"

#include "foundation/engine_log.h"

namespace vel {

CloseFinisher::~CloseFinisher()
{
    stop();
}

void CloseFinisher::finishLater(std::function<void()> finish)
{
    std::lock_guard lock(mutex_);
    pending_.push_back(std::move(finish));
    pendingChanged_.notify_all();
    // Owned by the registry, joined by this object's destructor.
    if (!isRunning() && !start())
        engineLog(4, "%s the close finisher could not start\n", "[Velplayer]");
}

int CloseFinisher::run()
{
    for (;;) {
        std::function<void()> finish;
        {
            std::unique_lock lock(mutex_);
            pendingChanged_.wait(lock, [this] { return !pending_.empty() || stopRequested(); });
            // A stop still finishes what was handed over: those players' threads must end.
            if (pending_.empty())
                return 0;
            finish = std::move(pending_.front());
            pending_.pop_front();
        }
        finish();
    }
}

void CloseFinisher::wake()
{
    std::lock_guard lock(mutex_);
    pendingChanged_.notify_all();
}

}  // namespace vel
