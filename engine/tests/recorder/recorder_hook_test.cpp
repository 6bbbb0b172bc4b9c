// The engine's own decoders feeding the recorder through their hooks, as the
// player wires them.
#include "../demuxed_audio.h"
#include "../video/demuxed_video.h"
#include "audio/ffmpeg_audio_decoder.h"
#include "recorder/vel_recorder.h"
#include "video/ffmpeg_video_decoder.h"

#include <kelvo_testing/fixtures.h>
#include <kelvo_testing/media_probe.h>
#include <kelvo_testing/temporary_directory.h>

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace vel {
namespace {

// Accepts every picture and drops it, since only the frames reaching the recorder matter here.
class DiscardingSink : public VideoFrameSink {
public:
    bool onDecodedFrame(const VelVideoFrame&, const FrameColour&) override { return true; }
};

// Holds the feeding loop back until at most eight frames are queued, so that decoding does not
// outrun the encoders and cause drops.
void waitForRoom(VelRecorder& recorder)
{
    while (recorder.queuedFrames() > 8)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

TEST(RecorderHooks, DecodersHandTheirFramesToARecordingRecorderOnly)
{
    kelvo::testing::TemporaryDirectory folder;
    const auto out = folder.path() / "hooked.mp4";
    std::mutex mutex;
    std::condition_variable stopped;
    int stopMessages = 0;
    // The lambda captures the mutex, condition and counter by reference. They are declared before
    // the recorder and so are destroyed after it.
    VelRecorder recorder([&](int64_t code, int64_t, int64_t) {
        std::lock_guard lock(mutex);
        stopMessages += code == VelRecorder::kStoppedMessage;
        stopped.notify_all();
    });
    VelMediaInfo media{};
    media.width = 320;
    media.height = 240;
    media.fps = 25;
    media.audioChannels = 2;
    media.audioSampleRate = 44100;
    recorder.init(out.c_str(), "mp4", nullptr, media);

    const auto video = test::demuxVideo(kelvo::testing::h264AacMp4(), false);
    const test::DemuxedAudio audio(kelvo::testing::h264AacMp4());
    FFmpeg_VideoDecoder videoDecoder;
    DiscardingSink sink;
    videoDecoder.setSink(&sink);
    ASSERT_TRUE(videoDecoder.openDecoder(video.codecId, video.parameters));
    FFmpeg_AudioDecoder audioDecoder;
    ASSERT_EQ(audioDecoder.init(44100, 2, AV_CODEC_ID_AAC, nullptr, audio.context()), 0);
    videoDecoder.setRecorder(&recorder);
    ASSERT_TRUE(recorder.recordsAudio());
    audioDecoder.setRecorder(&recorder);

    // Hooked but not started: nothing is queued.
    videoDecoder.decode(video.packets[0].packet());
    EXPECT_EQ(recorder.queuedFrames(), 0u);

    ASSERT_EQ(recorder.start(), 0);
    // Starts at 1 because packet 0 was decoded before the start; the decoder needed it as a
    // reference for the pictures that follow.
    for (size_t i = 1; i < video.packets.size(); ++i) {
        waitForRoom(recorder);
        videoDecoder.decode(video.packets[i].packet());
    }
    DecodedAudio pcm;
    // The sound arrives only after all the pictures, not interleaved with them as in playback.
    for (const MediaPacket& packet : audio.packets()) {
        waitForRoom(recorder);
        audioDecoder.decode(packet, pcm);
    }
    recorder.stop();
    // Both decoders let go of the recorder before it is closed.
    videoDecoder.setRecorder(nullptr);
    audioDecoder.setRecorder(nullptr);
    {
        std::unique_lock lock(mutex);
        // The predicate also covers a message that came before the wait began; the minute only
        // keeps a failure from hanging the test.
        ASSERT_TRUE(stopped.wait_for(lock, std::chrono::seconds(60), [&] { return stopMessages > 0; }));
    }
    recorder.close();
    // Checked after close(), which must not add a second stop message.
    EXPECT_EQ(stopMessages, 1);

    const auto info = kelvo::testing::probeMedia(out.string());
    ASSERT_NE(info.video(), nullptr);
    ASSERT_NE(info.audio(), nullptr);
    EXPECT_EQ(info.audio()->channels, 2);
    // The first picture went by before the start.
    EXPECT_NEAR(info.durationSeconds, 4.0, 0.3);
}

}  // namespace
}  // namespace vel
