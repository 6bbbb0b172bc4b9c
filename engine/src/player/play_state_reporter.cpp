// Play-state reports of one player.
#include "player/play_state_reporter.h"

namespace vel {

void PlayStateReporter::setCallback(uint32_t intervalSeconds, VelPlayStateCallback callback)
{
    {
        std::lock_guard lock(mutex_);
        callback_ = callback;
        // An interval of 0 would turn the wait into a busy loop of reports.
        intervalSeconds_ = intervalSeconds == 0 ? 1 : intervalSeconds;
    }
    // The reporting thread: started here, joined by stop() (the player's shutdown).
    if (!isRunning())
        start();
}

void PlayStateReporter::update(int64_t timeMs, int64_t videoCachedMs, int64_t audioCachedMs)
{
    std::lock_guard lock(mutex_);
    time_ = timeMs;
    videoCached_ = videoCachedMs;
    audioCached_ = audioCachedMs;
}

void PlayStateReporter::report()
{
    VelPlayStateCallback callback;
    int64_t time, video, audio;
    {
        std::lock_guard lock(mutex_);
        callback = callback_;
        time = time_;
        video = videoCached_;
        audio = audioCached_;
        time_ = videoCached_ = audioCached_ = -1;
    }
    // Called without the lock: the host may set a new callback from inside it.
    const CallbackGate::Pass pass(&gate_);
    if (callback && pass)
        callback(handle_, time, video, audio);
}

int PlayStateReporter::run()
{
    while (!stopRequested()) {
        uint32_t intervalMs;
        {
            std::lock_guard lock(mutex_);
            intervalMs = intervalSeconds_ * 1000;
        }
        if (event_.wait(intervalMs)) {
            event_.reset();
            continue;
        }
        report();
    }
    return 0;
}

}  // namespace vel
