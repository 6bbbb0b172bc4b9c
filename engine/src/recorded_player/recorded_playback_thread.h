// What both playback threads of a recorded-stream player share: each pass holds a
// user on the player context, and a closing player or a gone context ends them.
#pragma once

#include "foundation/comn_thread.h"
#include "recorded/hls_handle.h"
#include "recorded_player/player_context.h"

#include <cstdint>

namespace vel {

class mediaplayer;

// One announced stream with a ref held for as long as the holder lives.
class StreamHold {
public:
    StreamHold(PlayerContext& context, bool video) : held_(context.stream(video, stream_)) {}
    ~StreamHold()
    {
        if (held_)
            stream_.ops->release(stream_.info.stream);
    }
    StreamHold(const StreamHold&) = delete;
    StreamHold& operator=(const StreamHold&) = delete;

    explicit operator bool() const { return held_; }
    const AnnouncedStream& operator*() const { return stream_; }

private:
    AnnouncedStream stream_;
    bool held_;
};

class RecordedPlaybackThread : public comn::Thread {
public:
    // Holds a ref on the player context handle until destroyed.
    RecordedPlaybackThread(HlsHandle* contextHandle, mediaplayer& player, const char* exitLog);
    ~RecordedPlaybackThread() override;

protected:
    static constexpr int64_t kLeave = -1;

    int run() final;
    virtual void begin(PlayerContext&) {}
    // One pass; the milliseconds to sleep after it, or kLeave to end the thread.
    virtual int64_t pass(PlayerContext& context) = 0;
    virtual void end(PlayerContext& context) = 0;

    mediaplayer& player_;

private:
    HlsHandle* const contextHandle_;
    const char* const exitLog_;
};

}  // namespace vel
