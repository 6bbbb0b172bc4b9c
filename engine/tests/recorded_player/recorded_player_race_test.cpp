// Closing a recorded-stream player while it opens, starts and plays, with the
// host calling into it from another thread meanwhile.
#include "hls_playlists.h"
#include "engine_log_lines.h"
#include "recorded_player/recorded_player_fixture.h"
#include "silent_listener.h"

#include <gtest/gtest.h>
#include <kelvo_testing/nginx_server.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using kelvo::testing::NginxServer;
using vel::test::eventually;
using vel::test::HlsPlaylists;
using vel::test::MessageRecorder;
using vel::test::RecordedPlayer;
using vel::test::SilentListener;

// Counts lines since the last clear, so callers must clear the log before the player whose lines
// they count.
int logLines(const std::string& text)
{
    return vel::test::EngineLog::count(text);
}

// The host's view of a close: the destruction message comes last and once, and
// the player's engine and its context were each freed exactly once.
void expectClosedCleanly(MessageRecorder& messages, int players = 1)
{
    // Call this after the close has returned. `players` is the number of players closed since the
    // log was last cleared.
    const auto all = messages.messages();
    ASSERT_FALSE(all.empty());
    EXPECT_EQ(all.back().code, VEL_MSG_PLAYER_DESTROYED);
    EXPECT_EQ(std::count_if(all.begin(), all.end(),
                            [](const MessageRecorder::Message& m) { return m.code == VEL_MSG_PLAYER_DESTROYED; }),
              1);
    EXPECT_EQ(logLines("player_context_free"), players);
    EXPECT_EQ(logLines("hls_free"), players);
}

class RecordedPlayerRaceTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        playlists_ = new HlsPlaylists();
        nginx_ = new NginxServer(playlists_->root());
        // Installed last and deleted first, so no test runs without the collector.
        log_ = new vel::test::EngineLog();
    }
    static void TearDownTestSuite()
    {
        delete log_;
        delete nginx_;
        delete playlists_;
    }
    void SetUp() override
    {
        vel::test::EngineLog::clear();
    }

    static std::string url(const std::string& path) { return nginx_->url(path); }

    static HlsPlaylists* playlists_;
    static NginxServer* nginx_;
    static vel::test::EngineLog* log_;
};

HlsPlaylists* RecordedPlayerRaceTest::playlists_ = nullptr;
NginxServer* RecordedPlayerRaceTest::nginx_ = nullptr;
vel::test::EngineLog* RecordedPlayerRaceTest::log_ = nullptr;

TEST_F(RecordedPlayerRaceTest, ClosingRightAfterPlay)
{
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        // SetUp clears once per test, but this test closes five players. Without this the second
        // round would find two frees where one is expected.
        vel::test::EngineLog::clear();
        RecordedPlayer player(url(HlsPlaylists::kVod));
        ASSERT_EQ(player.startResult(), 0);
        // Closed explicitly so that the result and the last messages can be checked. The helper
        // then holds a zero handle, and its destructor does not close again.
        EXPECT_EQ(player.close(), 0);
        expectClosedCleanly(player.messages());
    }
}

TEST_F(RecordedPlayerRaceTest, ClosingWhileTheOpenWaitsForASilentServer)
{
    // Declared before the player, so it is destroyed after it and the peer stays silent for as
    // long as the player exists.
    SilentListener listener;
    RecordedPlayer player("http://127.0.0.1:" + std::to_string(listener.port()) + "/index.m3u8");
    ASSERT_EQ(player.startResult(), 0);
    // Without this wait the close could come before the open reaches the network, which is the
    // previous test's case.
    ASSERT_TRUE(listener.waitForConnections(1));
    EXPECT_EQ(player.close(), 0);
    expectClosedCleanly(player.messages());
    EXPECT_EQ(player.frames().frames(), 0);
}

TEST_F(RecordedPlayerRaceTest, ClosingWhilePlayingAndTheHostCallsIn)
{
    RecordedPlayer player(url(HlsPlaylists::kVod));
    ASSERT_EQ(player.startResult(), 0);
    // A few frames prove that decoding and delivery are running, so the close meets a player in
    // full playback.
    ASSERT_TRUE(eventually([&] { return player.frames().frames() > 5; }));
    // A copy, because close() sets the helper's own handle to zero while the host thread must go
    // on using the old value.
    const int64_t h = player.handle();
    std::atomic<bool> stop{false};
    // The host's own thread keeps using the handle until it is gone.
    std::thread host([&] {
        for (uint32_t i = 0; !stop.load(); ++i) {
            ZU_ROVAR_Velplayer_Position(h);
            ZU_ROVAR_Velplayer_Pause(h, i % 2 ? 0xFFFFFFFF : 0, 1);
            // The targets step through 0, 700, up to 8400, then 100, and stay inside the 10 s
            // stream; odd rounds ask for an accurate seek.
            ZU_ROVAR_Velplayer_SeekTo(h, (i * 700) % 9000, i % 2);
            ZU_ROVAR_Velplayer_getCacheDuration(h);
        }
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // The host is stopped only after this returns, so its calls fall before, during and after the
    // close.
    EXPECT_EQ(player.close(), 0);
    stop.store(true);
    host.join();
    expectClosedCleanly(player.messages());
    // The old number must be recognised as gone and answered with an error.
    EXPECT_EQ(ZU_ROVAR_Velplayer_Position(h), VEL_ERR_UNKNOWN_HANDLE);
}

}  // namespace
