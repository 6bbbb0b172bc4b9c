// Every open attempt of the live reader has its deadline, whatever protocol it
// waits on: a peer that accepts the connection and never answers leads to the
// next attempt, the first three with the open time-out and every later one with
// the open attempt limit. The limits are shortened through the engine's test
// seam; the reader is driven through the exports.
#include "engine_log_lines.h"
#include "ffmpeg/input_deadline.h"
#include "silent_listener.h"
#include "velplayer_api.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace vel::test {
namespace {

using namespace std::chrono_literals;

class LiveOpenLimits : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ffx::setIdleLimitForTesting(300); }
    static void TearDownTestSuite() { ffx::setIdleLimitForTesting(0); }
};

TEST_F(LiveOpenLimits, ASilentPeerLeadsToTheNextAttemptOnEveryProtocol)
{
    const struct {
        const char* name;
        const char* scheme;
        const char* path;
        int32_t openTimeoutMs;
    } cases[] = {
        {"RTMP", "rtmp", "/live/lesson", 0},
        {"HTTP-FLV", "http", "/live/lesson.flv", 0},
        {"live HLS", "http", "/live/lesson.m3u8", 0},
        {"RTMP after three quick attempts", "rtmp", "/live/lesson", 200},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SilentListener silent;
        EngineLog log;
        const std::string url = std::string(c.scheme) + "://127.0.0.1:" + std::to_string(silent.port()) + c.path;
        const int64_t handle = ZU_ROVAR_Velplayer_OpenVideoUrl(url.c_str(), "sid", 0);
        ASSERT_NE(handle, 0);
        PlayerSettings settings{};
        ZU_ROVAR_Velplayer_getSettings(handle, &settings);
        settings.openTimeout = c.openTimeoutMs;
        ZU_ROVAR_Velplayer_set(handle, &settings);
        ASSERT_EQ(ZU_ROVAR_Velplayer_Play_Live(handle), 0);
        // Three attempts beyond the quick ones: each ended at its deadline and the next one came.
        ASSERT_TRUE(silent.waitForConnections(c.openTimeoutMs != 0 ? 6 : 3));
        EXPECT_GE(EngineLog::count("av_net_callback exit current"), 2) << "attempts ended at the open attempt limit";
        if (c.openTimeoutMs != 0) {
            EXPECT_GE(EngineLog::count("ffmpeg can abort"), 3) << "the first three ended at the open time-out";
        }
        const auto started = std::chrono::steady_clock::now();
        EXPECT_EQ(ZU_ROVAR_Velplayer_Close(handle, 0), 0);
        EXPECT_LT(std::chrono::steady_clock::now() - started, 10s) << "close waited for the open attempt";
    }
}

}  // namespace
}  // namespace vel::test
