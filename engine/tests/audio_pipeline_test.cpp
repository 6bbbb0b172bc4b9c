// The audio path of a player: buffering messages, the clock and the cache rules,
// played through SDL's dummy driver.
#include "audio/audio_render_sdl.h"
#include "audio/av_sync_manager.h"
#include "audio_pipeline_fixture.h"
#include "port/tick_clock.h"
#include "registry/group_table.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <thread>
#include <cstring>
#include <mutex>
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
    ASSERT_TRUE(f.messages().waitFor(kStart));  // the first buffering
    f.pushAll();
    ASSERT_TRUE(f.messages().waitFor(kEnd));
    ASSERT_TRUE(f.messages().waitFor(kAudioStart));
    // The two seconds play out: the empty queue starts buffering again and
    // the cache target grows to 3 s.
    ASSERT_TRUE(f.messages().waitFor(kStart, 2));
    EXPECT_EQ(f.player().sync().cacheTarget(), 3000);
    EXPECT_TRUE(f.player().buffering());
    // Four more seconds: buffering ends once three of them are queued.
    f.pushAll(2100);
    f.pushAll(4200);
    ASSERT_TRUE(f.messages().waitFor(kEnd, 2));
    EXPECT_FALSE(f.player().buffering());
    EXPECT_EQ(f.messages().codes({kStart, kEnd}), (std::vector<int64_t>{kStart, kEnd, kStart, kEnd}));
    for (const auto& m : f.messages().messages()) {
        if (m.code == kAudioStart) {
            EXPECT_EQ(m.a1, 0);  // no video waiting
            EXPECT_EQ(m.a2, f.firstPts());
        }
    }
}

TEST(AudioPipeline, PcmStillWaitingInTheOutputHoldsOffBuffering)
{
    AudioPipelineFixture f;
    f.start();
    ASSERT_TRUE(f.messages().waitFor(kStart));
    while (!f.audio().outputOpen())
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    auto output = vel::AudioRenderSdl::instance();
    output->pauseAll();
    f.player().sync().reset(0);  // the first packet ends buffering
    // Three packets, about 70 ms: all of it waits in the paused output while
    // the queue is empty.
    const int64_t last = f.pushFirst(3);
    ASSERT_TRUE(f.messages().waitFor(kEnd));
    f.waitUntilPlayedTo(last);
    EXPECT_GT(f.audio().output().latencyMs(), 50);
    EXPECT_EQ(f.messages().codes({kStart, kEnd}), (std::vector<int64_t>{kStart, kEnd}));
    // Once the device plays it out, the path is buffering again.
    output->resume();
    ASSERT_TRUE(f.messages().waitFor(kStart, 2));
}

TEST(AudioPipeline, WithBufferingLogicOffNoBufferingMessagesAreSent)
{
    AudioPipelineFixture f;
    f.player().enableBufferingLogic(false);
    f.start();
    const int64_t last = f.pushAll();
    f.waitUntilPlayedTo(last);
    ASSERT_TRUE(f.messages().waitFor(kAudioStart));
    EXPECT_TRUE(f.messages().codes({kStart, kEnd}).empty());
}

TEST(AudioPipeline, SwitchingBufferingLogicOffWhileBufferingEndsItOnce)
{
    AudioPipelineFixture f;
    f.start();
    ASSERT_TRUE(f.messages().waitFor(kStart));
    f.player().enableBufferingLogic(false);
    ASSERT_TRUE(f.messages().waitFor(kEnd));
    const int64_t last = f.pushAll();
    f.waitUntilPlayedTo(last);
    EXPECT_EQ(f.messages().codes({kStart, kEnd}), (std::vector<int64_t>{kStart, kEnd}));
}

TEST(AudioPipeline, AnEndedStreamDoesNotStartBufferingWhenItRunsDry)
{
    AudioPipelineFixture f;
    f.start();
    ASSERT_TRUE(f.messages().waitFor(kStart));
    const int64_t last = f.pushAll();
    ASSERT_TRUE(f.messages().waitFor(kEnd));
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
    ASSERT_TRUE(first.messages().waitFor(kAudioStart));
    ASSERT_TRUE(second.messages().waitFor(kAudioStart));
    first.player().shutdown();
    second.player().shutdown();
    EXPECT_FALSE(first.audio().isRunning());
    EXPECT_FALSE(second.audio().isRunning());
}

TEST(AudioPipeline, AMessageCallbackMayCallIntoItsPlayerWhileItCloses)
{
    // The first buffering message arrives on the audio thread; the host answers
    // it with a call that takes the player lock just as the player closes. The
    // close joins the audio thread, so it must not hold that lock meanwhile.
    struct Host {
        vel::Velplayer* player = nullptr;
        std::atomic<bool> entered{false};
        std::atomic<bool> closing{false};
    };
    for (int round = 0; round < 10; ++round) {
        AudioPipelineFixture f;
        Host host;
        host.player = &f.player();
        f.player().setMsgCallBack(
            [](int64_t, int64_t code, int64_t, int64_t, int64_t user) {
                auto* h = reinterpret_cast<Host*>(user);
                if (code != -950 || h->entered.exchange(true))
                    return;
                while (!h->closing)
                    std::this_thread::yield();
                h->player->pause(1, 1);
            },
            reinterpret_cast<int64_t>(&host));
        f.start();
        while (!host.entered)
            std::this_thread::yield();
        host.closing = true;
        f.player().shutdown();
        EXPECT_TRUE(f.player().closed());
    }
}

struct TapRecord {
    std::mutex mutex;
    std::vector<int64_t> times;
    int64_t bytes = 0;
    bool shapeOk = true;
};

void recordTap(int64_t user, int32_t one, int32_t zero, const void* pcm, int32_t length, int64_t time, int32_t flags)
{
    auto* record = reinterpret_cast<TapRecord*>(user);
    std::lock_guard lock(record->mutex);
    if (one != 1 || zero != 0 || flags != 256 || !pcm || length <= 0)
        record->shapeOk = false;
    record->times.push_back(time);
    record->bytes += length;
}

void ignoredTap(int64_t, int32_t, int32_t, const void*, int32_t, int64_t, int32_t) {}

TEST(AudioPipeline, PcmTapReportsBlocksOnTheHostsTimeLine)
{
    AudioPipelineFixture f;
    TapRecord record;
    TapRecord ignored;
    constexpr int64_t kBase = 1000000;
    const int64_t before = vel::wallClockMs();
    f.player().setAudioSourceCallback(&recordTap, reinterpret_cast<int64_t>(&record), kBase, nullptr, 0);
    // A second tap while one is installed is ignored.
    f.player().setAudioSourceCallback(&recordTap, reinterpret_cast<int64_t>(&ignored), 0, nullptr, 0);
    EXPECT_EQ(f.player().getAudioVolumeHeight(), 0);  // arms the level meter
    f.start();
    const int64_t last = f.pushAll();
    f.waitUntilPlayedTo(last);
    const int64_t after = vel::wallClockMs();
    {
        std::lock_guard lock(record.mutex);
        ASSERT_FALSE(record.times.empty());
        EXPECT_TRUE(record.shapeOk);
        // The first block reports the base plus the time since the install.
        EXPECT_GE(record.times.front(), kBase);
        EXPECT_LE(record.times.front(), kBase + (after - before));
        for (size_t i = 1; i < record.times.size(); ++i)
            EXPECT_GE(record.times[i], record.times[i - 1]);
        // Two seconds of 44.1 kHz stereo, give or take the encoder's priming.
        EXPECT_NEAR(static_cast<double>(record.bytes), 2.0 * 44100 * 4, 0.05 * 2.0 * 44100 * 4);
    }
    EXPECT_TRUE(ignored.times.empty());
    const int32_t level = f.player().getAudioVolumeHeight();
    EXPECT_GT(level, 0);
    EXPECT_LE(level, 255);

    // Removing the tap makes room for a new one.
    f.player().setAudioSourceCallback(nullptr, 0, 0, nullptr, 0);
    f.player().setAudioSourceCallback(&ignoredTap, 0, 0, nullptr, 0);
    TapRecord replacement;
    f.player().setAudioSourceCallback(nullptr, 0, 0, nullptr, 0);
    // A caller buffer too small for a block: nothing is reported.
    uint8_t small[16];
    f.player().setAudioSourceCallback(&recordTap, reinterpret_cast<int64_t>(&replacement), 0, small, sizeof small);
    const int64_t next = f.pushAll(2100);
    f.waitUntilPlayedTo(next);
    std::lock_guard lock(replacement.mutex);
    EXPECT_TRUE(replacement.times.empty());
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
