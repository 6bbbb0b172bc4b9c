// The video playback thread of a recorded-stream player: video packets from the
// engine's queue go into the video decoder whenever the display queue runs short.
#pragma once

#include "foundation/comn_thread.h"
#include "recorded/hls_handle.h"

#include <cstdint>

namespace vel {

class mediaplayer;
struct AnnouncedStream;
struct PlayerContext;

class RecordedVideoThread : public comn::Thread {
public:
    // Holds a ref on the player context handle until destroyed.
    RecordedVideoThread(HlsHandle* contextHandle, mediaplayer& player);
    ~RecordedVideoThread() override;

protected:
    int run() override;

private:
    // One pass; the milliseconds to sleep after it.
    int64_t pass(PlayerContext& context);
    // 50: enough frames wait; -1: the end of the video; otherwise the read's result.
    int step(PlayerContext& context, const AnnouncedStream& stream);
    void videoEnded(PlayerContext& context);
    // Display queue depth; at rates above 1.0 fewer than 8 frames count as none.
    size_t displayDepth();

    HlsHandle* const contextHandle_;
    mediaplayer& player_;
};

}  // namespace vel
