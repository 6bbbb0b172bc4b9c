// Two recorded-stream players sharing one input through the exports: one
// demultiplexed input, a video stream each, the audio for the first attached.
#include "engine_log_lines.h"
#include "recorded_player/recorded_player_fixture.h"
#include "two_cameras.h"

#include <gtest/gtest.h>
#include <kelvo_testing/fixtures.h>
#include <kelvo_testing/nginx_server.h>
#include <kelvo_testing/temporary_directory.h>

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

namespace {

using kelvo::testing::NginxServer;
using vel::test::countOf;
using vel::test::eventually;
using vel::test::MessageRecorder;
using vel::test::RecordedPlayer;
using vel::test::twoCameras;

constexpr int64_t kUid = 4242;

int logLines(const std::string& text)
{
    return vel::test::EngineLog::count(text);
}

class RecordedPlayerSharedTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        root_ = new kelvo::testing::TemporaryDirectory("recorded-player-shared");
        std::filesystem::copy_file(twoCameras(), root_->path() / "two-cameras.ts");
        nginx_ = new NginxServer(root_->path());
        log_ = new vel::test::EngineLog();
    }
    static void TearDownTestSuite()
    {
        delete log_;
        delete nginx_;
        delete root_;
    }
    void SetUp() override
    {
        vel::test::EngineLog::clear();
    }

    static kelvo::testing::TemporaryDirectory* root_;
    static NginxServer* nginx_;
    static vel::test::EngineLog* log_;
};

kelvo::testing::TemporaryDirectory* RecordedPlayerSharedTest::root_ = nullptr;
NginxServer* RecordedPlayerSharedTest::nginx_ = nullptr;
vel::test::EngineLog* RecordedPlayerSharedTest::log_ = nullptr;

TEST_F(RecordedPlayerSharedTest, TwoPlayersPlayTheirStreamsOfOneInput)
{
    const std::string url = nginx_->url("/two-cameras.ts");
    RecordedPlayer master(url, {.start = false});
    RecordedPlayer second(url, {.start = false});
    ZU_ROVAR_Velplayer_setShared(master.handle(), 0, 1, url.c_str(), kUid);
    // The caller's master flag is not what decides: the first attached is the master.
    ZU_ROVAR_Velplayer_setShared(second.handle(), 1, 1, url.c_str(), kUid);
    ZU_ROVAR_Velplayer_setShared(second.handle(), 1, 0, url.c_str(), kUid);
    EXPECT_EQ(logLines("create shared source for"), 1);
    EXPECT_EQ(logLines("set shared refused"), 1) << "a player joins one source once";

    ASSERT_EQ(master.play(), 0);
    ASSERT_EQ(second.play(), 0);
    ASSERT_TRUE(eventually([&] { return master.frames().frames() > 5 && second.frames().frames() > 5; }));
    EXPECT_EQ(master.frames().width, 160);
    EXPECT_EQ(second.frames().width, 320);
    ASSERT_TRUE(master.messages().waitFor(VEL_MSG_AUDIO_START)) << "the master plays the audio";
    EXPECT_EQ(countOf(second.messages(), VEL_MSG_AUDIO_START), 0);

    EXPECT_EQ(master.close(), 0);
    EXPECT_EQ(logLines("remove sink for streamid 0"), 1);
    EXPECT_EQ(logLines("close shared source for"), 0) << "the second player still holds the source";
    EXPECT_EQ(second.close(), 0);
    EXPECT_EQ(logLines("remove sink for streamid 1"), 1);
    EXPECT_EQ(logLines("close shared source for"), 1);
    EXPECT_EQ(logLines("player_context_free"), 2);
}

TEST_F(RecordedPlayerSharedTest, APlayerRefusedItsStreamReadsNothingAndTheOwnerPlaysAsIfAlone)
{
    const std::string url = nginx_->url("/two-cameras.ts");
    // The master owns stream 0 and with it the audio; a second camera starts the reading.
    RecordedPlayer owner(url, {.start = false});
    RecordedPlayer camera(url, {.start = false});
    RecordedPlayer refused(url, {.start = false});
    ZU_ROVAR_Velplayer_setShared(owner.handle(), 0, 1, url.c_str(), kUid + 2);
    ZU_ROVAR_Velplayer_setShared(refused.handle(), 0, 0, url.c_str(), kUid + 2);
    EXPECT_EQ(logLines("streamid 0 is attached already"), 1);
    ASSERT_EQ(owner.play(), 0);
    ASSERT_EQ(refused.play(), 0);
    // Its open has run its course before the reading starts: it finds no
    // stream of its own in the source and says so.
    ASSERT_TRUE(eventually([&] {
        return countOf(refused.messages(), VEL_MSG_RECORDED_PROBE_FAILED) +
                   countOf(refused.messages(), VEL_MSG_RECORDED_FORMAT_READY) >
               0;
    }));
    EXPECT_EQ(countOf(refused.messages(), VEL_MSG_RECORDED_PROBE_FAILED), 1);
    ZU_ROVAR_Velplayer_setShared(camera.handle(), 1, 0, url.c_str(), kUid + 2);
    ASSERT_EQ(camera.play(), 0);
    ASSERT_TRUE(eventually([&] { return owner.frames().frames() > 5; }));
    // Its close takes nothing from the players that read the source.
    EXPECT_EQ(refused.close(), 0);
    EXPECT_EQ(logLines("remove sink for streamid"), 0);
    ASSERT_TRUE(owner.messages().waitFor(VEL_MSG_END_OF_STREAM));
    // Stream 0 holds 100 pictures (4 s at 25 fps), and the owner heard the 4 s.
    // A busy machine drops some pictures that come late for the sound; an owner
    // whose packets the refused player took lost more than half of them.
    EXPECT_GE(owner.frames().frames(), 80);
    EXPECT_GE(owner.position().positionMs, 3500);
    EXPECT_EQ(countOf(refused.messages(), VEL_MSG_VIDEO_FRAME_QUEUED), 0);
    EXPECT_EQ(countOf(refused.messages(), VEL_MSG_AUDIO_START), 0);
    EXPECT_EQ(camera.close(), 0);
    EXPECT_EQ(owner.close(), 0);
    EXPECT_EQ(logLines("close shared source for"), 1);
}

TEST_F(RecordedPlayerSharedTest, LivePlayersDoNotJoinASource)
{
    PlaySession session{};
    session.externalInput = 1;
    const int64_t live = ZU_ROVAR_Velplayer_Open(&session, "sid");
    ASSERT_NE(live, 0);
    ZU_ROVAR_Velplayer_setShared(live, 0, 1, "http://127.0.0.1:1/x.ts", kUid + 1);
    EXPECT_EQ(logLines("create shared source for"), 0);
    EXPECT_EQ(ZU_ROVAR_Velplayer_Close(live, 0), 0);
}

}  // namespace
