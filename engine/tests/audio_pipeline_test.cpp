// The audio path of a player: buffering messages, the clock and the cache rules,
// played through SDL's dummy driver.
#include "audio/av_sync_manager.h"
#include "audio_pipeline_fixture.h"
#include "registry/group_table.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using vel::test::AudioPipelineFixture;

const bool kDummyDriver = [] {
    ::setenv("SDL_AUDIODRIVER", "dummy", 0);
    return true;
}();

constexpr int64_t kStart = -950;
constexpr int64_t kEnd = -949;
constexpr int64_t kAudioStart = -992;

TEST(AudioPipeline, BufferingStartsEndsAndStartsAgainOnUnderrun)
{
    ASSERT_TRUE(kDummyDriver);
    AudioPipelineFixture f;
    f.start();
    f.messages().waitFor(kStart);  // the first buffering
    f.pushAll();
    f.messages().waitFor(kEnd);
    f.messages().waitFor(kAudioStart);
    // The two seconds play out: the empty queue starts buffering again and
    // the cache target grows to 3 s.
    f.messages().waitFor(kStart, 2);
    EXPECT_EQ(f.player().sync().cacheTarget(), 3000);
    EXPECT_TRUE(f.player().buffering());
    // Four more seconds: buffering ends once three of them are queued.
    f.pushAll(2100);
    f.pushAll(4200);
    f.messages().waitFor(kEnd, 2);
    EXPECT_FALSE(f.player().buffering());
    EXPECT_EQ(f.messages().codes({kStart, kEnd}), (std::vector<int64_t>{kStart, kEnd, kStart, kEnd}));
    for (const auto& m : f.messages().messages()) {
        if (m.code == kAudioStart) {
            EXPECT_EQ(m.a1, 0);  // no video waiting
            EXPECT_EQ(m.a2, f.firstPts());
        }
    }
}

TEST(AudioPipeline, WithBufferingLogicOffNoBufferingMessagesAreSent)
{
    AudioPipelineFixture f;
    f.player().enableBufferingLogic(false);
    f.start();
    const int64_t last = f.pushAll();
    f.waitUntilPlayedTo(last);
    f.messages().waitFor(kAudioStart);
    EXPECT_TRUE(f.messages().codes({kStart, kEnd}).empty());
}

TEST(AudioPipeline, SwitchingBufferingLogicOffWhileBufferingEndsItOnce)
{
    AudioPipelineFixture f;
    f.start();
    f.messages().waitFor(kStart);
    f.player().enableBufferingLogic(false);
    f.messages().waitFor(kEnd);
    const int64_t last = f.pushAll();
    f.waitUntilPlayedTo(last);
    EXPECT_EQ(f.messages().codes({kStart, kEnd}), (std::vector<int64_t>{kStart, kEnd}));
}

TEST(AudioPipeline, AnEndedStreamDoesNotStartBufferingWhenItRunsDry)
{
    AudioPipelineFixture f;
    f.start();
    f.messages().waitFor(kStart);
    const int64_t last = f.pushAll();
    f.messages().waitFor(kEnd);
    f.audio().setStreamEnded(true);
    f.waitUntilPlayedTo(last);
    while (f.audio().buffered())
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(f.messages().codes({kStart, kEnd}), (std::vector<int64_t>{kStart, kEnd}));
}

TEST(AudioPipeline, WithSoundOffPacketsAreStillTakenAndTheClockRuns)
{
    AudioPipelineFixture f;
    f.start();
    f.audio().soundOff();
    const int64_t last = f.pushAll();
    f.waitUntilPlayedTo(last);
    EXPECT_EQ(f.audio().queuedPackets(), 0);
    EXPECT_EQ(f.player().sync().audioClock(), last);
}

TEST(AudioPipeline, APacketLargerThanTheQueueIsRefusedAtOnce)
{
    AudioPipelineFixture f;
    std::vector<uint8_t> payload(vel::AudioManager::kArenaBytes, 0);
    vel::MediaPacket packet;
    packet.payload = payload.data();
    packet.size = static_cast<int32_t>(payload.size());
    packet.kind = vel::kPacketAudio;
    // Not started: there is no queue to wait for.
    EXPECT_EQ(f.audio().pushPacket(packet), -1);
    f.start();
    EXPECT_EQ(f.audio().pushPacket(packet), -1);
    packet.size = 1000;
    EXPECT_EQ(f.audio().pushPacket(packet), 1);
    EXPECT_EQ(f.audio().queuedPackets(), 1);
}

TEST(AudioPipeline, ClosingPlayersWhileTheirAudioPlaysEnds)
{
    // Two players share the device; each close joins its audio thread and the
    // last one closes the device while SDL pulls.
    AudioPipelineFixture first;
    AudioPipelineFixture second;
    second.player().setAudioVolume(0.5f);
    first.start();
    second.start();
    first.pushAll();
    second.pushAll();
    first.messages().waitFor(kAudioStart);
    second.messages().waitFor(kAudioStart);
    first.player().shutdown();
    second.player().shutdown();
    EXPECT_FALSE(first.audio().isRunning());
    EXPECT_FALSE(second.audio().isRunning());
}

TEST(AvSyncManager, CacheTargetGrowthFollowsThePlayMode)
{
    struct Row {
        int32_t playMode;
        bool background;
        std::vector<int32_t> targets;
    };
    const Row rows[] = {
        {1, false, {3000, 5000, 5000}},
        {3, false, {2500, 2500}},
        {4, false, {600, 1200, 2400, 4800, 5000}},
        {1, true, {3000, 3000}},
    };
    for (const Row& row : rows) {
        PlaySession session{};
        vel::Velplayer player(true, &session);
        player.setPlayMode(row.playMode);
        player.setSenderInBackground(row.background);
        vel::AvSyncManager& sync = player.sync();
        sync.reset(300);
        EXPECT_EQ(sync.cacheTarget(), 300);
        for (int32_t expected : row.targets) {
            sync.growCacheTarget();
            EXPECT_EQ(sync.cacheTarget(), expected) << "play mode " << row.playMode;
        }
    }
}

TEST(AvSyncManager, AGroupOfTwoNeedsNoCache)
{
    vel::GroupTable table;
    PlaySession session{};
    vel::Velplayer a(true, &session);
    vel::Velplayer b(true, &session);
    a.addToGroup(table, 9);
    EXPECT_EQ(a.sync().cacheTarget(), 300);
    b.addToGroup(table, 9);
    EXPECT_EQ(a.sync().cacheTarget(), 0);
    b.removeGroup();
    EXPECT_EQ(a.sync().cacheTarget(), 300);
    a.removeGroup();
}

}  // namespace
