// Players on a machine whose sound device cannot open, through the exports: the
// output opens silent, so pictures, position and the end still come, on the
// wall clock, and the volume calls keep working.
#include "engine_log_lines.h"
#include "live/live_media.h"
#include "live/live_player.h"
#include "recorded_player/recorded_player_fixture.h"

#include <kelvo_testing/fixtures.h>
#include <kelvo_testing/nginx_server.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace vel::test {
namespace {

using kelvo::testing::NginxServer;

// Set before the engine first starts SDL's audio: SDL's disk driver writing
// into a folder that does not exist, so opening the device fails every time.
const bool kNoSoundDevice = [] {
    ::setenv("SDL_AUDIODRIVER", "disk", 1);
    ::setenv("SDL_DISKAUDIOFILE", "/nonexistent-kelvo-sound-device/out.raw", 1);
    return true;
}();

constexpr const char* kSilentLine = "no audio device: playing without sound";

testing::AssertionResult volumeRoundTrips(int64_t handle)
{
    if (ZU_ROVAR_Velplayer_setAudioVolume(handle, 0.25f) != 0)
        return testing::AssertionFailure() << "setAudioVolume refused";
    float volume = -1.0f;
    if (ZU_ROVAR_Velplayer_getAudioVolume(handle, &volume) != 0 || volume != 0.25f)
        return testing::AssertionFailure() << "getAudioVolume gave " << volume;
    return testing::AssertionSuccess();
}

TEST(NoSoundDevice, RecordedLessonPlaysItsPicturesToTheEnd)
{
    ASSERT_TRUE(kNoSoundDevice);
    NginxServer nginx(kelvo::testing::hlsVod().parent_path());
    EngineLog log;
    RecordedPlayer player(nginx.url("/index.m3u8"));
    ASSERT_EQ(player.startResult(), 0);
    ASSERT_TRUE(player.messages().waitFor(VEL_MSG_AUDIO_START));
    ASSERT_TRUE(eventually([&] { return player.position().positionMs >= 1000; }));
    const int64_t framesAtOneSecond = player.frames().frames();
    EXPECT_TRUE(volumeRoundTrips(player.handle()));
    // Stopped pictures would leave the position where the output filled up.
    ASSERT_TRUE(eventually([&] { return player.position().positionMs >= 4000; }))
        << "position " << player.position().positionMs;
    EXPECT_GT(player.frames().frames(), framesAtOneSecond);
    ASSERT_TRUE(player.messages().waitFor(VEL_MSG_END_OF_STREAM));
    EXPECT_EQ(countOf(player.messages(), VEL_MSG_END_OF_STREAM), 1);
    EXPECT_EQ(EngineLog::count(kSilentLine), 1);
}

TEST(NoSoundDevice, LiveFilePlaysItsPicturesToTheEnd)
{
    ASSERT_TRUE(kNoSoundDevice);
    NginxServer nginx(avFlv().parent_path());
    EngineLog log;
    LivePlayer player(nginx.url("/" + avFlv().filename().string()));
    ASSERT_EQ(player.play(), 0);
    ASSERT_TRUE(player.messages().waitFor(VEL_MSG_AUDIO_START));
    ASSERT_TRUE(player.frames().waitFor(10));
    EXPECT_TRUE(volumeRoundTrips(player.handle()));
    ASSERT_TRUE(player.frames().waitFor(50)) << player.frames().count() << " pictures";
    ASSERT_TRUE(player.messages().waitFor(VEL_MSG_END_OF_STREAM));
    EXPECT_EQ(EngineLog::count(kSilentLine), 1);
}

}  // namespace
}  // namespace vel::test
