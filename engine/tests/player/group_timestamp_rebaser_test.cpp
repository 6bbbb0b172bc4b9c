// Sync-group rebasing against a steady real-time sender.
#include "player/group_timestamp_rebaser.h"

#include <gtest/gtest.h>

namespace vel {
namespace {

MediaPacket packet(int32_t kind, int64_t pts, bool key)
{
    static uint8_t byte = 0;
    MediaPacket p;
    p.payload = &byte;
    p.size = 1;
    p.kind = kind;
    p.key = key ? 1 : 0;
    p.pts = pts;
    p.dts = pts - 40;
    return p;
}

TEST(GroupTimestampRebaser, RebasesOntoTheLocalTimeOfTheFirstKeyFrameAfterASecondOfSearching)
{
    // A real-time sender: 25 fps, a key frame every 10 frames, each frame
    // arriving a little later than its time stamp says.
    GroupTimestampRebaser rebaser;
    const int64_t startLocal = 1'000'000;
    const int64_t startPts = 90'000;
    int64_t syncedLocal = -1;
    int64_t syncedSenderPts = -1;
    for (int i = 0; i < 100; ++i) {
        const int64_t now = startLocal + i * 41;
        const int64_t senderPts = startPts + i * 40;
        MediaPacket p = packet(kPacketVideo, senderPts, i % 10 == 0);
        const bool wasSynced = rebaser.synced();
        rebaser.rebase(p, now);
        EXPECT_EQ(p.pts - p.dts, 40) << "the decode offset is kept";
        if (!wasSynced && rebaser.synced()) {
            syncedLocal = now;
            syncedSenderPts = senderPts;
            EXPECT_TRUE(p.key);
            EXPECT_GE(now - startLocal, 1000) << "not before a second of searching";
            EXPECT_EQ(p.pts, now);
            EXPECT_EQ(rebaser.firstRebasedPts(), now);
        } else if (!rebaser.synced()) {
            EXPECT_EQ(p.pts, i * 40) << "relative to the first packet while searching";
        } else {
            EXPECT_EQ(p.pts, syncedLocal + senderPts - syncedSenderPts);
        }
    }
    EXPECT_TRUE(rebaser.synced());
    EXPECT_EQ(syncedLocal, startLocal + 30 * 41) << "the key frame at 1.2 s";
}

TEST(GroupTimestampRebaser, TakesAnyKeyPacketAfterEightSecondsAndIgnoresEmptyOnes)
{
    // Frames that arrive ahead of their time stamps never make a sync point.
    GroupTimestampRebaser rebaser;
    MediaPacket empty = packet(kPacketVideo, 5, true);
    empty.size = 0;
    rebaser.rebase(empty, 0);
    EXPECT_EQ(empty.pts, 5) << "a packet without data is left alone";
    for (int i = 0; i <= 200; ++i) {
        MediaPacket p = packet(kPacketAudio, i * 100, i == 200);
        rebaser.rebase(p, i * 40);
        EXPECT_EQ(rebaser.synced(), i == 200) << i;
    }
}

}  // namespace
}  // namespace vel
