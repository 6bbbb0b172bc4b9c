// Closing a live player while its reader opens, reads or reconnects, and
// starting it while another thread closes it: no hang, no use after free.
#include "live_media.h"
#include "live_player.h"
#include "silent_listener.h"

#include <kelvo_testing/nginx_server.h>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

namespace vel::test {
namespace {

using kelvo::testing::NginxServer;

// Each case brings the reader to a given point, closes the player there, and expects a clean
// result and exactly one destroyed message.
TEST(LiveReaderRace, CloseWhileOpeningReadingAndReconnecting)
{
    NginxServer nginx(avFlv().parent_path());
    const std::string fileUrl = nginx.url("/" + avFlv().filename().string());
    SilentListener silent;
    const std::string silentUrl = "http://127.0.0.1:" + std::to_string(silent.port()) + "/live.flv";
    RtmpPublisher rtmp;

    // The moment picks what the test waits for before it closes: nothing, a connection at the
    // silent peer, a first picture, or a second open of the input.
    struct Case {
        const char* name;
        std::string url;
        int32_t appFlag;
        // What has happened when the close comes.
        enum { kStarted, kConnected, kFirstFrame, kReopened } moment;
    };
    const Case cases[] = {
        {"RTMP, at once", rtmp.url(), 1, Case::kStarted},
        {"RTMP, while reading", rtmp.url(), 1, Case::kFirstFrame},
        {"silent peer, while opening", silentUrl, 1, Case::kConnected},
        // Without the app flag the reader idles at the end and the frames play.
        {"file, while reading", fileUrl, 0, Case::kFirstFrame},
        {"file, after a reopen", fileUrl, 1, Case::kReopened},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EngineLog log;
        // The silent listener is shared by all cases and its count only grows, so the wait below
        // is for one connection more than there were.
        const int connectionsBefore = silent.connections();
        LivePlayer player(c.url, {.appFlag = c.appFlag});
        ASSERT_EQ(player.play(), 0);
        switch (c.moment) {
        case Case::kStarted:
            break;
        case Case::kConnected:
            ASSERT_TRUE(silent.waitForConnections(connectionsBefore + 1));
            break;
        case Case::kFirstFrame:
            ASSERT_TRUE(player.frames().waitFor(1));
            break;
        case Case::kReopened:
            // The line is logged at each open, so its second appearance means that the file ended
            // and the reader opened it again.
            ASSERT_TRUE(EngineLog::waitFor("flv url=", 2));
            break;
        }
        EXPECT_EQ(player.close(), 0);
        // Read after the close has returned: the recorder belongs to the helper and outlives the
        // engine's player.
        const auto destroyed = player.messages().codes({VEL_MSG_PLAYER_DESTROYED});
        EXPECT_EQ(destroyed.size(), 1u);
    }
}

// Play and Close race for the same handle. The start may win and return 0, or come too late and
// get one of two errors, but Close has to succeed in either order.
TEST(LiveReaderRace, StartAndCloseFromTwoThreads)
{
    RtmpPublisher rtmp;
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        const int64_t handle = ZU_ROVAR_Velplayer_OpenVideoUrl(rtmp.url().c_str(), "sid", 1);
        ASSERT_NE(handle, 0);
        // Holds the new thread in a spin until this one is about to close, which brings the two
        // calls close together. Without it the thread's start-up time would nearly always let
        // Close win.
        std::atomic<bool> go{false};
        // Started here and joined below.
        std::thread starter([&] {
            while (!go.load())
                std::this_thread::yield();
            const int64_t result = ZU_ROVAR_Velplayer_Play_Live(handle);
            EXPECT_TRUE(result == 0 || result == VEL_ERR_UNKNOWN_HANDLE || result == VEL_ERR_WRONG_KIND) << result;
        });
        go.store(true);
        EXPECT_EQ(ZU_ROVAR_Velplayer_Close(handle, 0), 0);
        starter.join();
        // Asked after the join, when both calls are over: whichever came first, the handle must be
        // gone and a late start must not have revived it.
        EXPECT_EQ(ZU_ROVAR_Velplayer_Close(handle, 0), VEL_ERR_UNKNOWN_HANDLE);
    }
}

}  // namespace
}  // namespace vel::test
