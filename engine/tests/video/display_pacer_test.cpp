// Display pacing: sync levels from the lag, late drops, pause, stream time.
#include "video/display_pacer.h"
#include "video/skip_level.h"
#include "video/sync_level.h"
#include "video/video_manager.h"

#include "fake_video_player.h"

#include <gtest/gtest.h>

#include <vector>

namespace vel {
namespace {

using test::FakeVideoPlayer;

TEST(SyncLevel, LagDecidesTheLevel)
{
    struct Case {
        int64_t lag;
        int32_t current;
        int32_t level;
        bool flush;
    };
    const std::vector<Case> cases = {
        {200, 0, 1, false},  {101, 0, 1, false},   {265, 2, 1, false},  {300, 1, 2, false}, {300, 0, 2, false},
        {300, 3, 3, false},  {424, 5, 5, false},   {425, 0, 3, true},   {500, 2, 3, true},   {4000, 0, 3, true},
        {4001, 3, 5, true},  {4001, 5, 3, true},   {4001, 0, 3, true},  {80, 2, 2, false},   {53, 3, 3, false},
        {52, 3, 0, false},   {40, 3, 0, false},    {-300, 2, 0, false},
    };
    for (const auto& c : cases) {
        const SyncDecision decision = decideSyncLevel(c.lag, c.current);
        EXPECT_EQ(decision.level, c.level) << "lag " << c.lag << " from level " << c.current;
        EXPECT_EQ(decision.flushFrames, c.flush) << "lag " << c.lag << " from level " << c.current;
    }
}

// A manager with no packets: frames go straight into its queue, as the decoder would hand them.
class PacerFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        player.noAudio = false;
        player.audioEmpty = false;
        player.stream = 2;  // audio and video
        player.live = true;
        ASSERT_TRUE(manager.start());
        // The test takes the frames itself.
        manager.output().stopRender();
    }
    void TearDown() override { manager.stop(); }

    void queueFrame(int64_t pts, int64_t streamTime = 0)
    {
        VelVideoFrame frame{};
        frame.planes[0] = luma.data();
        frame.planes[1] = frame.planes[2] = chroma.data();
        frame.lineSizes[0] = 16;
        frame.lineSizes[1] = frame.lineSizes[2] = 8;
        frame.width = frame.height = 16;
        frame.kind = VEL_FRAME_YUV420;
        frame.pts = pts;
        ASSERT_TRUE(manager.onDecodedFrame(frame, {}));
        if (streamTime) {
            // Private times come from the packet check; here they are set on the queued frame.
            QueuedFrame queued;
            ASSERT_TRUE(manager.frames().pop(queued, 0));
            queued.frame.privateTime[0] = streamTime;
            manager.frames().pushFront(queued);
        }
    }

    // Fetches until a new frame comes (the pacer may hold one back for a while).
    int64_t nextShownPts()
    {
        VelVideoFrame out{};
        for (int attempt = 0; attempt < 500; ++attempt) {
            if (manager.fetchDisplayFrame(out) == kFetchNewFrame)
                return out.pts;
        }
        ADD_FAILURE() << "no frame was shown";
        return -1;
    }

    FakeVideoPlayer player;
    VideoManager manager{player};
    std::vector<uint8_t> luma = std::vector<uint8_t>(256, 100);
    std::vector<uint8_t> chroma = std::vector<uint8_t>(64, 128);
};

TEST_F(PacerFixture, LevelFollowsTheLagAndDeepLagFlushesTheQueue)
{
    struct Step {
        int64_t lag;
        int32_t level;
    };
    // The first frame after a start only starts the pacing.
    const std::vector<Step> steps = {{0, 0},  {200, 1},  {300, 2},  {500, 3},  {40, 0},
                                     {80, 0}, {4500, 3}, {4500, 5}, {4500, 3}, {20, 0}};
    int64_t pts = 1000;
    for (const auto& step : steps) {
        player.audioClock = pts + step.lag;
        queueFrame(pts);
        EXPECT_EQ(nextShownPts(), pts);
        EXPECT_EQ(manager.syncLevel(), step.level) << "lag " << step.lag;
        EXPECT_EQ(manager.decoder().wantedLevel(), step.level);
        pts += 40;
    }

    // While the lag stays deep, a shown frame flushes what is queued behind it.
    player.audioClock = pts + 600;
    queueFrame(pts);
    queueFrame(pts + 40);
    queueFrame(pts + 80);
    VelVideoFrame out{};
    while (manager.fetchDisplayFrame(out) != kFetchNewFrame) {
    }
    EXPECT_EQ(manager.frames().size(), 0u);
}

TEST_F(PacerFixture, LateFramesAreDroppedButNotAtTheStart)
{
    // Audio clock below 330 ms at the start: nothing is late.
    player.audioClock = 200;
    queueFrame(0);
    queueFrame(40);
    queueFrame(80);
    EXPECT_EQ(nextShownPts(), 0);
    EXPECT_EQ(nextShownPts(), 40);
    EXPECT_EQ(nextShownPts(), 80);

    // 1 s behind the audio: queued frames are dropped until the last one.
    player.audioClock = 1200;
    queueFrame(120);
    queueFrame(160);
    queueFrame(200);
    EXPECT_EQ(nextShownPts(), 200);
}

TEST_F(PacerFixture, PausedPlayerKeepsTheHeldFrame)
{
    player.audioClock = 0;
    queueFrame(0);
    queueFrame(40);
    EXPECT_EQ(nextShownPts(), 0);
    player.pausedFlag = true;
    VelVideoFrame out{};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(manager.fetchDisplayFrame(out), kFetchHeldFrame);
        EXPECT_EQ(out.pts, 0);
    }
    EXPECT_EQ(manager.frames().size(), 1u);
    player.pausedFlag = false;
    player.audioClock = 40;
    EXPECT_EQ(nextShownPts(), 40);
}

TEST_F(PacerFixture, StreamTimeAdvancesWithTheShownFrames)
{
    EXPECT_EQ(manager.currentStreamTime(), 0);
    player.audioClock = 1000;
    queueFrame(1000, 1'700'000'000'000);
    EXPECT_EQ(nextShownPts(), 1000);
    EXPECT_EQ(manager.currentStreamTime(), 1'700'000'000'000);
    player.audioClock = 1040;
    queueFrame(1040);
    EXPECT_EQ(nextShownPts(), 1040);
    EXPECT_EQ(manager.currentStreamTime(), 1'700'000'000'040);
}

TEST_F(PacerFixture, WithoutAudioTheWallClockPacesAndLongGapsAreCut)
{
    player.noAudio = true;
    // A 2 s gap is waited out for at most the maximum delay, never for the gap.
    queueFrame(0);
    queueFrame(2000);
    queueFrame(2040);
    EXPECT_EQ(nextShownPts(), 0);
    EXPECT_EQ(nextShownPts(), 2000);
    EXPECT_EQ(nextShownPts(), 2040);
}

TEST_F(PacerFixture, StoppingManagerAnswersStopping)
{
    queueFrame(0);
    manager.stop();
    VelVideoFrame out{};
    EXPECT_EQ(manager.fetchDisplayFrame(out), kFetchStopping);
}

}  // namespace
}  // namespace vel
