// Moves a grouped player's packet times onto the local clock, so that players
// of one sync group can be compared by time stamp.
#pragma once

#include "foundation/media_packet.h"

#include <cstdint>

namespace vel {

// Used by one packet path at a time (the reader's thread, or writeStream under
// the player lock).
class GroupTimestampRebaser {
public:
    // Rewrites pts (and dts, keeping pts - dts) of one packet; nowMs is the wall clock.
    void rebase(MediaPacket& packet, int64_t nowMs);

    bool synced() const { return synced_; }
    // The first time stamp after the sync point, 0 before it.
    int64_t firstRebasedPts() const { return firstRebasedPts_; }

private:
    bool takesSyncPoint(const MediaPacket& packet, int64_t nowMs);
    static void shift(MediaPacket& packet, int64_t newPts);

    bool synced_ = false;
    bool haveBasePts_ = false;
    int64_t basePts_ = 0;
    int64_t baseLocalMs_ = 0;
    int64_t searchStartMs_ = 0;
    bool haveNotedVideo_ = false;
    int64_t notedVideoLocalMs_ = 0;
    int64_t notedVideoPts_ = 0;
    bool haveFirstRebased_ = false;
    int64_t firstRebasedPts_ = 0;
};

}  // namespace vel
