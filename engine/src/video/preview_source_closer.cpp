// Preview source close.
#include "video/preview_source_closer.h"

#include "foundation/engine_log.h"

#include <system_error>

namespace vel {

bool PreviewSourceCloser::launch(std::function<void()> close)
{
    std::lock_guard lock(mutex_);
    if (launched_)
        return false;
    try {
        // The close thread: started here, joined by join() or the destructor (the player's).
        thread_ = std::thread(std::move(close));
    } catch (const std::system_error& error) {
        engineLog(4, "%s cannot start the preview close: %s\n", "[Velplayer]", error.what());
        return false;
    }
    launched_ = true;
    return true;
}

void PreviewSourceCloser::join()
{
    std::thread finished;
    {
        std::lock_guard lock(mutex_);
        finished = std::move(thread_);
    }
    if (finished.joinable())
        finished.join();
}

bool PreviewSourceCloser::launched() const
{
    std::lock_guard lock(mutex_);
    return launched_;
}

}  // namespace vel
