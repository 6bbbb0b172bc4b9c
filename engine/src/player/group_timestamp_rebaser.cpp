// Sync-group time stamp rebasing.
#include "player/group_timestamp_rebaser.h"

#include "foundation/engine_log.h"

namespace vel {
namespace {

constexpr const char* kTag = "[Velplayer]";
// A sync point found earlier than this after the search began is not trusted yet.
constexpr int64_t kMinimumSearchMs = 1000;
// After this long any key packet will do.
constexpr int64_t kGiveUpSearchMs = 7999;

}  // namespace

void GroupTimestampRebaser::shift(MediaPacket& packet, int64_t newPts)
{
    const int64_t gap = packet.pts - packet.dts;
    packet.pts = newPts;
    packet.dts = newPts - gap;
}

bool GroupTimestampRebaser::takesSyncPoint(const MediaPacket& packet, int64_t nowMs)
{
    const int64_t searched = nowMs - searchStartMs_;
    if (packet.kind == kPacketVideo && packet.pts >= 0 && haveNotedVideo_ && packet.key) {
        const int64_t diffTs = packet.pts - notedVideoPts_;
        const int64_t diffLocal = nowMs - notedVideoLocalMs_;
        // A frame that arrives later than its time stamp says: the sender is
        // real-time, so its clock and ours can be tied together here.
        if (diffTs > 10 && diffTs < diffLocal) {
            if (searched < kMinimumSearchMs) {
                engineLog(2, "%s find a sync sink time = %lld but search time is below 1s diff_local = %lld diff_ts = %lld\n",
                          kTag, static_cast<long long>(packet.pts), static_cast<long long>(diffLocal),
                          static_cast<long long>(diffTs));
            } else {
                engineLog(2, "%s find a sync sink time = %lld diff_local = %lld diff_ts = %lld\n", kTag,
                          static_cast<long long>(packet.pts), static_cast<long long>(diffLocal),
                          static_cast<long long>(diffTs));
                return true;
            }
        }
    }
    return packet.key && searched > kGiveUpSearchMs;
}

void GroupTimestampRebaser::rebase(MediaPacket& packet, int64_t nowMs)
{
    if (!synced_) {
        if (packet.size <= 0)
            return;
        if (!haveBasePts_) {
            haveBasePts_ = true;
            basePts_ = packet.pts;
            searchStartMs_ = nowMs;
        }
        if (takesSyncPoint(packet, nowMs)) {
            synced_ = true;
            haveBasePts_ = false;
        } else {
            if (packet.kind == kPacketVideo) {
                haveNotedVideo_ = true;
                notedVideoLocalMs_ = nowMs;
                notedVideoPts_ = packet.pts;
            }
            shift(packet, packet.pts - basePts_);
            return;
        }
    }
    if (!haveBasePts_) {
        haveBasePts_ = true;
        baseLocalMs_ = nowMs;
        basePts_ = packet.pts;
    }
    shift(packet, baseLocalMs_ + (packet.pts - basePts_));
    if (!haveFirstRebased_) {
        haveFirstRebased_ = true;
        firstRebasedPts_ = packet.pts;
    }
}

}  // namespace vel
