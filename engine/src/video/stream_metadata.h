// In-band metadata of live video: SEI entries, private time and data units, stream markers.
#pragma once

#include "foundation/media_packet.h"
#include "foundation/ordered_hand_off.h"
#include "video/nal_framing.h"
#include "video/sei_store.h"
#include "video/video_player_link.h"

#include <atomic>
#include <cstdint>
#include <vector>

namespace vel {

class StreamMetadata {
public:
    explicit StreamMetadata(VideoPlayerLink& player) : player_(player) {}

    // Runs on the decode thread before each packet is decoded, with the framing
    // the decoder was opened with; -1 when the packet is a marker that must
    // not be decoded.
    int checkPacket(const MediaPacket& packet, int32_t codecId, NalFraming framing);
    // Keeps the packet's SEI for its frame (H.264 and HEVC, with SEI analysis
    // on), and nothing else: recorded video carries no live markers or units.
    void parseSei(const MediaPacket& packet, int32_t codecId, NalFraming framing);
    // Gives the frame decoded from the last checked packet its private times.
    void takePendingTimes(VelVideoFrame& frame);

    // Takes the SEI entries of a frame that is shown, or dropped (when the host
    // asked for those too), for sendHeldSei. Runs on the display side, which
    // holds its frame and stop locks.
    void holdSei(const VelVideoFrame& frame, bool shown, int32_t codecId);
    // Sends the entries held so far, in order. Call with no engine lock held:
    // the host may snap, pull a frame or pause from inside the messages.
    void sendHeldSei();
    void clearSei() { sei_.clear(); }
    size_t storedSeiRecords() { return sei_.size(); }

    bool connectInBackground() const { return connectInBackground_.load(std::memory_order_relaxed); }
    void clearConnectInBackground() { connectInBackground_.store(false, std::memory_order_relaxed); }

private:
    VideoPlayerLink& player_;
    SeiStore sei_;
    std::vector<uint8_t> unescapeBuffer_;
    int64_t pendingStreamTime_ = 0;
    int64_t pendingSecondTime_ = 0;
    std::atomic<bool> connectInBackground_{false};

    OrderedHandOff<SeiRecord> heldSei_;
};

}  // namespace vel
