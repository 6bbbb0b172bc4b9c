// The playback threads' shared loop.
#include "recorded_player/recorded_playback_thread.h"

#include "foundation/engine_log.h"
#include "port/os_thread.h"

namespace vel {

// Drives a playback thread through begin() once, pass() until something ends it, and end() once.
// Each stage takes its own user on the context handle, so the context is let go between passes and
// a close can proceed. The handle itself is reffed from constructor to destructor.
RecordedPlaybackThread::RecordedPlaybackThread(HlsHandle* contextHandle, mediaplayer& player, const char* exitLog)
    : player_(player), contextHandle_(contextHandle), exitLog_(exitLog)
{
    hls::addRef(contextHandle_);
}

RecordedPlaybackThread::~RecordedPlaybackThread()
{
    stop();
    // Only after the join, because run() uses the handle until it returns.
    hls::dropRef(contextHandle_);
}

int RecordedPlaybackThread::run()
{
    {
        hls::HandleUser user(contextHandle_);
        if (user)
            begin(*user.get<PlayerContext>());
    }
    while (!stopRequested()) {
        int64_t sleepFor = 0;
        {
            hls::HandleUser user(contextHandle_);
            // No user means the context is gone; a closing context leaves the loop a few lines
            // further on.
            if (!user) {
                engineLog(3, "%s %s \n", "[MediaPlayer]", exitLog_);
                break;
            }
            auto* context = user.get<PlayerContext>();
            if (context->closing.load(std::memory_order_acquire))
                break;
            sleepFor = pass(*context);
        }
        if (sleepFor == kLeave)
            break;
        // Not while holding the context: a close waits for no sleeper.
        if (sleepFor > 0)
            sleepMs(static_cast<uint32_t>(sleepFor));
    }
    // Reached from every way out of the loop. If the context is already gone, end() is skipped, as
    // it has nothing to work on.
    hls::HandleUser user(contextHandle_);
    if (user)
        end(*user.get<PlayerContext>());
    return 0;
}

}  // namespace vel
