// Without an audio device the audio path still takes packets and keeps the clock
// (the output opens silent and plays on the wall clock), so a player's reader
// and video are never held up by its audio.
#include "audio_pipeline_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

const bool kNoDriver = [] {
    ::setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    return true;
}();

TEST(AudioWithoutDevice, PacketsAreTakenAndTheClockRuns)
{
    ASSERT_TRUE(kNoDriver);
    vel::test::AudioPipelineFixture f;
    f.start();
    ASSERT_TRUE(f.messages().waitFor(-950));
    const int64_t last = f.pushAll();
    ASSERT_TRUE(f.messages().waitFor(-949));
    f.waitUntilPlayedTo(last);
    EXPECT_EQ(f.player().sync().audioClock(), last);
    EXPECT_TRUE(f.audio().outputOpen());
    // Once it has run dry the path reports buffering like any other.
    ASSERT_TRUE(f.messages().waitFor(-950, 2));
}

}  // namespace
