// The video playback thread of a recorded-stream player: video packets from the
// engine's queue go into the video decoder whenever the display queue runs short.
#pragma once

#include "foundation/media_packet.h"
#include "recorded_player/recorded_playback_thread.h"

#include <cstdint>

namespace vel {

class RecordedVideoThread : public RecordedPlaybackThread {
public:
    RecordedVideoThread(HlsHandle* contextHandle, mediaplayer& player);
    // Joins first: the thread calls this object's passes.
    ~RecordedVideoThread() override { stop(); }

private:
    int64_t pass(PlayerContext& context) override;
    void end(PlayerContext& context) override;
    // 50: enough frames wait; -1: the end of the video; otherwise the read's result.
    int step(PlayerContext& context, const AnnouncedStream& stream);
    void videoEnded(PlayerContext& context);
    // At the end of the video: -930 for a last part that gave no picture.
    void endsWithoutPicture(PlayerContext& context);
    // Counts the packets that gave no picture (decoded <= 0) since the last one did.
    void countPictures(PlayerContext& context, const MediaPacket& packet, int decoded);
    // Display queue depth; at rates above 1.0 fewer than 8 frames count as none.
    size_t displayDepth();

    int withoutPicture_ = 0;
    int64_t withoutPictureSincePts_ = 0;
    int64_t lastPacketPts_ = 0;
    // The decoder was reopened for a changed codec and has given no picture since.
    bool changedWithoutPicture_ = false;
};

}  // namespace vel
