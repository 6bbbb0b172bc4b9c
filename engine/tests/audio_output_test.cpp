// Audio output: mixing with saturation through SDL's disk driver, the shared
// device's life, and removing the last source while the device pulls.
#include "audio/audio_output_source.h"
#include "audio/audio_render_sdl.h"
#include "audio/pcm_mixer.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using vel::AudioOutputSource;
using vel::AudioRenderSdl;

// The disk driver writes everything the device plays into a file we can read.
const std::string kCaptureFile = "/tmp/engine_audio_capture_" + std::to_string(::getpid()) + ".raw";
const bool kDiskDriver = [] {
    ::setenv("SDL_AUDIODRIVER", "disk", 1);
    ::setenv("SDL_DISKAUDIOFILE", kCaptureFile.c_str(), 1);
    return true;
}();

std::vector<int16_t> readCapture()
{
    std::ifstream in(kCaptureFile, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<int16_t> samples(bytes.size() / 2);
    if (!samples.empty())
        std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    return samples;
}

// Waits (without a time limit of its own: ctest's timeout catches a hang) until
// the device has played at least `samples` samples after the first sound.
std::vector<int16_t> captureAfterSound(size_t samples)
{
    for (;;) {
        std::vector<int16_t> captured = readCapture();
        size_t first = 0;
        while (first < captured.size() && captured[first] == 0)
            ++first;
        if (captured.size() >= first + samples && first < captured.size())
            return std::vector<int16_t>(captured.begin() + static_cast<long>(first), captured.end());
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

template <class Condition>
void waitFor(Condition condition)
{
    while (!condition())
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

class AudioOutput : public testing::Test {
protected:
    void TearDown() override { std::remove(kCaptureFile.c_str()); }
};

TEST(PcmMixer, VolumeInHundredthsAndSaturation)
{
    struct Row {
        int16_t out;
        int16_t in;
        float volume;
        int16_t expected;
    };
    const Row rows[] = {
        {100, 200, 1.0f, 300},      {0, 30001, 0.5f, 15000},     {0, -30001, 0.5f, -15000},
        {30000, 20000, 0.5f, 32767}, {-30000, -20000, 0.5f, -32768}, {30000, 30000, 1.0f, 32767},
        {5, 1000, 0.0f, 5},          {0, 20000, 2.0f, 32767},     {0, 1000, 0.999f, 990},
    };
    for (const Row& row : rows) {
        int16_t out = row.out;
        vel::mixPcm(&out, &row.in, 1, row.volume);
        EXPECT_EQ(out, row.expected) << row.out << " + " << row.in << " x " << row.volume;
    }
}

TEST_F(AudioOutput, TheDriverNamedInTheEnvironmentIsKept)
{
    ASSERT_TRUE(kDiskDriver);
    AudioOutputSource source;
    ASSERT_EQ(source.open(8000, 1), 0);
    EXPECT_STREQ(std::getenv("SDL_AUDIODRIVER"), "disk");
    EXPECT_STREQ(SDL_GetCurrentAudioDriver(), "disk");
}

TEST_F(AudioOutput, TwoSourcesAtFullAndHalfVolumeSaturateInsteadOfWrapping)
{
    AudioOutputSource loud;
    AudioOutputSource half;
    ASSERT_TRUE(loud.registered());
    ASSERT_EQ(loud.open(8000, 1), 0);
    ASSERT_EQ(half.open(8000, 1), 0);
    half.setVolume(0.5f);
    constexpr size_t kSamples = 4096;  // four device buffers
    std::vector<int16_t> a(kSamples);
    std::vector<int16_t> b(kSamples);
    for (size_t i = 0; i < kSamples; ++i) {
        a[i] = i % 2 ? -30000 : 30000;
        b[i] = i % 2 ? -20000 : 20000;
    }
    loud.pushPcm(reinterpret_cast<const uint8_t*>(a.data()), kSamples * 2);
    half.pushPcm(reinterpret_cast<const uint8_t*>(b.data()), kSamples * 2);
    AudioRenderSdl::instance()->resume();

    const std::vector<int16_t> played = captureAfterSound(kSamples);
    for (size_t i = 0; i < kSamples; ++i)
        ASSERT_EQ(played[i], i % 2 ? -32768 : 32767) << "sample " << i;
}

TEST_F(AudioOutput, ASourceWithLessThanOneDeviceBufferWaits)
{
    AudioOutputSource full;
    AudioOutputSource partial;
    ASSERT_EQ(full.open(8000, 1), 0);
    ASSERT_EQ(partial.open(8000, 1), 0);
    std::vector<int16_t> tone(2048, 1000);
    std::vector<int16_t> little(100, 7);
    full.pushPcm(reinterpret_cast<const uint8_t*>(tone.data()), 4096);
    partial.pushPcm(reinterpret_cast<const uint8_t*>(little.data()), 200);
    AudioRenderSdl::instance()->resume();
    waitFor([&] { return full.bufferedBytes() == 0; });
    EXPECT_EQ(partial.bufferedBytes(), 200);
    const std::vector<int16_t> played = captureAfterSound(2048);
    for (size_t i = 0; i < 2048; ++i)
        ASSERT_EQ(played[i], 1000) << "sample " << i;
}

TEST_F(AudioOutput, OverflowDropsTheWholeBlockAndTheFillTargetIs150Ms)
{
    AudioOutputSource source;
    ASSERT_EQ(source.open(48000, 2), 0);
    // 48000 x 2 x 300 / 1000 bytes: 150 ms of 16-bit stereo.
    EXPECT_EQ(source.wantedBytes(), 28800);
    std::vector<uint8_t> block(1000, 1);
    EXPECT_EQ(source.pushPcm(block.data(), 1000), 27800);
    EXPECT_EQ(source.latencyMs(), 1000 * 1000 / (48000 * 4));
    std::vector<uint8_t> huge(AudioOutputSource::kBufferBytes, 2);
    EXPECT_EQ(source.pushPcm(huge.data(), static_cast<int64_t>(huge.size())), 27800);
    EXPECT_EQ(source.bufferedBytes(), 1000);
}

TEST_F(AudioOutput, AMediaBufferIsQueuedFromItsReadPositionAndFreed)
{
    AudioOutputSource source;
    ASSERT_EQ(source.open(8000, 1), 0);
    MediaBuffer* chunk = do_mbuf_alloc_2(64, "test", 1);
    ASSERT_NE(chunk, nullptr);
    std::memset(chunk->data, 3, 64);
    chunk->data += 16;  // the first 16 bytes were consumed already
    chunk->length = 48;
    chunk->spare = 99;
    source.pushPcmRecord(chunk);  // frees the chunk (ASan reports a leak otherwise)
    EXPECT_EQ(source.bufferedBytes(), 48);
}

TEST_F(AudioOutput, PausingPausesTheSharedDeviceAndTheLastSourceClosesIt)
{
    auto output = AudioRenderSdl::instance();
    {
        AudioOutputSource first;
        AudioOutputSource second;
        ASSERT_EQ(first.open(8000, 1), 0);
        ASSERT_EQ(second.open(16000, 2), 0);  // the device keeps the first format
        output->resume();
        EXPECT_FALSE(output->isPaused());
        output->pauseAll();
        EXPECT_TRUE(output->isPaused());
        output->resume();
    }
    EXPECT_FALSE(output->isOpen());
    AudioOutputSource next;
    ASSERT_EQ(next.open(16000, 2), 0);
    EXPECT_TRUE(output->isOpen());
}

TEST_F(AudioOutput, RemovingTheLastSourceWhileTheDevicePullsEnds)
{
    // The device thread holds the sources mutex while it mixes; removing the last
    // source closes the device, which waits for that thread. Done under the
    // mutex this would deadlock (the test would hang until ctest's timeout).
    // Without a delay the disk driver calls back continuously, so the callback
    // is nearly always contending for the mutex when the source goes.
    ::setenv("SDL_DISKAUDIODELAY", "0", 1);
    for (int round = 0; round < 100; ++round) {
        auto source = std::make_unique<AudioOutputSource>();
        ASSERT_EQ(source->open(48000, 1), 0);
        std::vector<int16_t> tone(48000, 500);
        source->pushPcm(reinterpret_cast<const uint8_t*>(tone.data()), 96000);
        AudioRenderSdl::instance()->resume();
        waitFor([&] { return source->bufferedBytes() < 96000; });
        source.reset();
        EXPECT_FALSE(AudioRenderSdl::instance()->isOpen());
    }
    ::unsetenv("SDL_DISKAUDIODELAY");
}

}  // namespace
