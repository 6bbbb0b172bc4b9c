// The recorder fed with decoded frames of made media, checked with ffprobe.
#include "decoded_media.h"
#include "media_checks.h"
#include "recorder/vel_recorder.h"

#include <kelvo_testing/fixtures.h>
#include <kelvo_testing/media_probe.h>
#include <kelvo_testing/process.h>
#include <kelvo_testing/temporary_directory.h>

#include <gtest/gtest.h>

#include <condition_variable>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>

namespace vel {
namespace {

using namespace kelvo::testing;
using test::meanVolume;
using test::streamEntries;
namespace fs = std::filesystem;

// -500 messages as the player's callback would get them.
class StopMessages {
public:
    VelRecorder::MessageCallback callback()
    {
        return [this](int64_t code, int64_t a1, int64_t a2) {
            std::lock_guard lock(mutex_);
            codes_.push_back({code, a1, a2});
            arrived_.notify_all();
        };
    }
    bool waitForOne() { return waitFor(1); }
    bool waitFor(size_t count)
    {
        std::unique_lock lock(mutex_);
        return arrived_.wait_for(lock, std::chrono::seconds(60), [&] { return codes_.size() >= count; });
    }
    std::vector<std::array<int64_t, 3>> all()
    {
        std::lock_guard lock(mutex_);
        return codes_;
    }

private:
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::vector<std::array<int64_t, 3>> codes_;
};

VelMediaInfo mediaInfo(int32_t width, int32_t height, int32_t fps, int32_t channels, int32_t sampleRate)
{
    VelMediaInfo info{};
    info.width = width;
    info.height = height;
    info.fps = fps;
    info.audioChannels = channels;
    info.audioSampleRate = sampleRate;
    return info;
}

// Hands every decoded frame of the file to the recorder the way the decoders
// do, waiting for the encoders whenever a few frames are queued so that none
// is dropped.
// Audio before `audioFromMs` is left out, as from a source whose sound starts late.
void feed(VelRecorder& recorder, const fs::path& file, bool withAudio = true, int64_t audioFromMs = 0)
{
    test::decodeMedia(file, [&](AVMediaType kind, const AVFrame& frame) {
        while (recorder.queuedFrames() > 8)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (kind == AVMEDIA_TYPE_VIDEO)
            recorder.queueVideoFrame(&frame);
        else if (withAudio && frame.pts >= audioFromMs)
            recorder.queueAudioFrame(&frame);
    });
}

std::vector<long long> packetPts(const fs::path& file, const std::string& stream)
{
    ProcessResult result = runProcess({"ffprobe", "-v", "error", "-select_streams", stream, "-show_entries",
                                       "packet=pts", "-of", "csv=p=0", file.string()});
    EXPECT_TRUE(result.ok()) << result.describe();
    std::vector<long long> values;
    std::istringstream lines(result.out);
    for (std::string line; std::getline(lines, line);)
        if (!line.empty())
            values.push_back(std::stoll(line));
    return values;
}

RecorderParams params(int32_t width, int32_t height, int32_t rotate, int32_t minIntervalMs, int32_t frameRate)
{
    // Both bit rates above 0, else the record is not taken.
    return RecorderParams{width, height, 100, rotate, 1, 0, 0, minIntervalMs, frameRate};
}

// Records the whole file and waits for the finished file's -500.
void recordFile(VelRecorder& recorder, StopMessages& messages, const fs::path& source, bool withAudio = true)
{
    ASSERT_EQ(recorder.start(), 0);
    feed(recorder, source, withAudio);
    EXPECT_EQ(recorder.stop(), 0);
    ASSERT_TRUE(messages.waitForOne());
}

// Records all of h264AacMp4() into an MP4 with the given record.
fs::path recordMp4(const TemporaryDirectory& folder, const RecorderParams& given)
{
    const fs::path out = folder.path() / "lesson.mp4";
    StopMessages messages;
    VelRecorder recorder(messages.callback());
    recorder.init(out.c_str(), "mp4", &given, mediaInfo(320, 240, 25, 2, 44100));
    EXPECT_TRUE(recorder.recordsAudio());
    recordFile(recorder, messages, h264AacMp4());
    return out;
}

TEST(RecorderSettings, TakesTheRecordOnlyWithBothBitRatesAndTheStreamsAudioAlways)
{
    const VelMediaInfo media = mediaInfo(640, 360, 30, 6, 48000);
    RecorderParams given = params(320, 240, 90, 50, 20);
    RecorderSettings taken = makeRecorderSettings("a.mp4", "mp4", &given, media);
    EXPECT_EQ(taken.width, 320);
    EXPECT_EQ(taken.minFrameIntervalMs, 50);
    EXPECT_EQ(taken.effectiveFrameRate(), 20);
    EXPECT_EQ(taken.rotate, 90);
    EXPECT_EQ(taken.audioBitrate, kRecorderAudioBitrate);
    EXPECT_EQ(taken.sampleRate, 48000);
    EXPECT_EQ(taken.channels, 1);

    given.audioBitrate = 0;
    RecorderSettings fallback = makeRecorderSettings("a.mp4", "mp4", &given, media);
    EXPECT_EQ(fallback.width, 640);
    EXPECT_EQ(fallback.minFrameIntervalMs, 0);
    EXPECT_EQ(fallback.effectiveFrameRate(), 30);
    EXPECT_EQ(fallback.rotate, 90);
}

TEST(RecorderSettings, FrameRatesOutsideTenToSixtyRecordAtTwentyFive)
{
    const struct {
        int32_t requested, stream, effective;
    } cases[] = {{5, 30, 25}, {61, 30, 25}, {0, 0, 25}, {0, 30, 30}, {10, 30, 10}, {60, 30, 60}, {0, 120, 25}};
    for (const auto& c : cases) {
        RecorderSettings settings;
        settings.frameRate = c.requested;
        settings.streamFrameRate = c.stream;
        EXPECT_EQ(settings.effectiveFrameRate(), c.effective) << c.requested << " " << c.stream;
    }
}

TEST(RecorderSettings, ChannelCountsOfTheEncoder)
{
    const std::pair<int32_t, int32_t> cases[] = {{0, 0}, {-1, 0}, {1, 1}, {2, 2}, {3, 1}, {6, 1}, {8, 1}};
    for (const auto& [stream, encoder] : cases)
        EXPECT_EQ(recorderChannels(stream), encoder) << stream;
}

TEST(VelRecorder, RecordsBaselineH264AndAacWithTheStreamsRateAndTheRotationAskedFor)
{
    TemporaryDirectory folder;
    const fs::path out = recordMp4(folder, params(320, 240, 90, 0, 0));

    const MediaInfo info = probeMedia(out.string());
    ASSERT_NE(info.video(), nullptr);
    ASSERT_NE(info.audio(), nullptr);
    EXPECT_EQ(info.video()->codecName, "h264");
    EXPECT_EQ(info.video()->width, 320);
    EXPECT_EQ(info.video()->pixelFormat, "yuv420p");
    EXPECT_EQ(info.audio()->codecName, "aac");
    EXPECT_EQ(info.audio()->channels, 2);
    EXPECT_EQ(info.audio()->sampleRate, 44100);
    EXPECT_NEAR(info.durationSeconds, 4.0, 0.3);

    auto video = streamEntries(out.string(), "v:0", "stream=profile,r_frame_rate:stream_side_data=rotation");
    EXPECT_NE(video["profile"].find("Baseline"), std::string::npos) << video["profile"];
    EXPECT_EQ(video["r_frame_rate"], "25/1");
    // The same display matrix as ffmpeg's own "rotate" tag of 90 writes.
    EXPECT_EQ(video["rotation"], "90");
    EXPECT_GT(meanVolume(out.string()), -40.0);
}

TEST(VelRecorder, WithoutRotationWritesNoDisplayMatrixAndTakesTheRequestedRate)
{
    TemporaryDirectory folder;
    const fs::path out = recordMp4(folder, params(160, 120, 0, 0, 12));

    auto video = streamEntries(out.string(), "v:0", "stream=width,height,r_frame_rate:stream_side_data=rotation");
    EXPECT_EQ(video["width"], "160");
    EXPECT_EQ(video["height"], "120");
    EXPECT_EQ(video["r_frame_rate"], "12/1");
    EXPECT_EQ(video.count("rotation"), 0u);
}

struct ChannelCase {
    const char* name;
    int32_t sourceChannels;
    std::vector<std::string> audioFilter;  // makes the source's channels from a 440 Hz sine
    int expectedChannels;
};

class RecorderChannels : public ::testing::TestWithParam<ChannelCase> {};

// The sine sits only in a channel other than the first, so a recorder that
// keeps the first channel instead of mixing them down records silence.
TEST_P(RecorderChannels, SourcesAreMixedToTheEncodersLayoutNotDropped)
{
    const ChannelCase& c = GetParam();
    std::vector<std::string> args{"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=25:duration=2",
                                  "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=2"};
    args.insert(args.end(), c.audioFilter.begin(), c.audioFilter.end());
    args.insert(args.end(), {"-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest"});
    const fs::path source = fixture({std::string("recorder-") + c.name, "mp4", args});

    TemporaryDirectory folder;
    const fs::path out = folder.path() / "mixed.mp4";
    StopMessages messages;
    VelRecorder recorder(messages.callback());
    recorder.init(out.c_str(), "mp4", nullptr, mediaInfo(160, 120, 25, c.sourceChannels, 48000));
    recordFile(recorder, messages, source);

    const MediaInfo info = probeMedia(out.string());
    ASSERT_NE(info.audio(), nullptr);
    EXPECT_EQ(info.audio()->channels, c.expectedChannels);
    EXPECT_EQ(info.audio()->sampleRate, 48000);
    EXPECT_GT(meanVolume(out.string()), -40.0);
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, RecorderChannels,
    ::testing::Values(ChannelCase{"mono", 1, {"-ac", "1"}, 1},
                      ChannelCase{"stereo-right", 2, {"-af", "pan=stereo|FR=c0"}, 2},
                      ChannelCase{"surround-centre", 6, {"-af", "pan=5.1|FC=c0"}, 1},
                      ChannelCase{"three-right", 3, {"-af", "pan=2.1|FR=c0"}, 1}),
    [](const auto& test) {
        std::string name = test.param.name;
        std::erase(name, '-');
        return name;
    });

TEST(VelRecorder, GifWithoutAFrameRateUsesTheEffectiveRateAndRecordsNoAudio)
{
    const struct {
        int32_t minIntervalMs;
        long long spacing;  // GIF times are in hundredths of a second
    } cases[] = {{0, 4}, {100, 4}};
    for (const auto& c : cases) {
        TemporaryDirectory folder;
        const fs::path out = folder.path() / "lesson.gif";
        StopMessages messages;
        VelRecorder recorder(messages.callback());
        const RecorderParams given = params(160, 120, 0, c.minIntervalMs, 0);
        recorder.init(out.c_str(), "gif", &given, mediaInfo(320, 240, 0, 2, 44100));
        EXPECT_FALSE(recorder.recordsAudio());
        recordFile(recorder, messages, h264AacMp4(), false);

        const MediaInfo info = probeMedia(out.string());
        ASSERT_NE(info.video(), nullptr);
        EXPECT_EQ(info.video()->codecName, "gif");
        EXPECT_EQ(info.audio(), nullptr);
        const std::vector<long long> pts = packetPts(out, "v:0");
        ASSERT_GT(pts.size(), 5u);
        for (size_t i = 1; i < pts.size(); ++i)
            EXPECT_EQ(pts[i] - pts[i - 1], c.spacing) << "min interval " << c.minIntervalMs << " frame " << i;
        // 4 s of 25 frames a second; one in three is kept when frames must be 100 ms apart.
        const size_t expected = c.minIntervalMs ? 34 : 100;
        EXPECT_NEAR(static_cast<double>(pts.size()), static_cast<double>(expected), 2.0);
    }
}

TEST(VelRecorder, StopWritesEveryQueuedFrameThenSendsOneStopMessage)
{
    TemporaryDirectory folder;
    const fs::path out = folder.path() / "short.mp4";
    StopMessages messages;
    VelRecorder recorder(messages.callback());
    recorder.init(out.c_str(), "mp4", nullptr, mediaInfo(320, 240, 25, 2, 44100));
    ASSERT_EQ(recorder.start(), 0);
    // Twelve pictures fit in the video queue: none may be dropped, all are
    // queued before the encoders have had a chance to take them.
    int pictures = 0;
    test::decodeMedia(h264AacMp4(), [&](AVMediaType kind, const AVFrame& frame) {
        if (kind == AVMEDIA_TYPE_VIDEO && pictures < 12) {
            recorder.queueVideoFrame(&frame);
            ++pictures;
        }
    });
    EXPECT_EQ(recorder.stop(), 0);
    // No start here: the stop may already be over when it comes, and a start
    // then rightly begins a recording that overwrites this one.
    ASSERT_TRUE(messages.waitForOne());
    EXPECT_EQ(recorder.state(), VelRecorder::kIdle);
    recorder.close();
    ASSERT_EQ(messages.all().size(), 1u);
    EXPECT_EQ(messages.all()[0], (std::array<int64_t, 3>{-500, 0, 0}));
    EXPECT_EQ(packetPts(out, "v:0").size(), 12u);
}

TEST(VelRecorder, RecordsAgainAfterAStopAndRefusesAStartWhileRecording)
{
    TemporaryDirectory folder;
    StopMessages messages;
    VelRecorder recorder(messages.callback());
    const fs::path first = folder.path() / "first.gif";
    const RecorderParams given = params(160, 120, 0, 0, 0);
    recorder.init(first.c_str(), "gif", &given, mediaInfo(320, 240, 25, 2, 44100));
    recordFile(recorder, messages, videoOnlyMp4(), false);

    const fs::path second = folder.path() / "second.mp4";
    recorder.init(second.c_str(), "mp4", nullptr, mediaInfo(320, 240, 25, 2, 44100));
    ASSERT_EQ(recorder.start(), 0);
    EXPECT_EQ(recorder.start(), -1);
    feed(recorder, h264AacMp4());
    recorder.stop();
    recorder.close();
    EXPECT_NE(probeMedia(second.string()).audio(), nullptr);
    EXPECT_EQ(probeMedia(first.string()).video()->codecName, "gif");
}

// A start right after the stop message comes while the audio thread may still
// be waiting on the stopped recording's queue; when the new recording's sound
// starts late, that wait ends empty, and the new recording keeps its audio.
TEST(VelRecorder, ARecordingStartedRightAfterTheStopMessageKeepsItsAudio)
{
    TemporaryDirectory folder;
    StopMessages messages;
    VelRecorder recorder(messages.callback());
    std::vector<fs::path> files;
    // Nothing between the stop message and the next start.
    for (size_t round = 1; round <= 3; ++round) {
        files.push_back(folder.path() / ("round-" + std::to_string(round) + ".mp4"));
        recorder.init(files.back().c_str(), "mp4", nullptr, mediaInfo(320, 240, 25, 2, 44100));
        ASSERT_EQ(recorder.start(), 0);
        feed(recorder, h264AacMp4(), true, 1000);
        EXPECT_EQ(recorder.stop(), 0);
        ASSERT_TRUE(messages.waitFor(round));
    }
    for (const fs::path& file : files)
        EXPECT_GT(packetPts(file, "a:0").size(), 50u) << file.filename();
}

TEST(VelRecorder, AFileThatCannotBeMadeLeavesTheRecorderIdle)
{
    StopMessages messages;
    VelRecorder recorder(messages.callback());
    recorder.init("/nonexistent-folder/x.mp4", "mp4", nullptr, mediaInfo(320, 240, 25, 2, 44100));
    EXPECT_EQ(recorder.start(), -1);
    EXPECT_EQ(recorder.state(), VelRecorder::kIdle);
    recorder.init("out.unknown", "no-such-container", nullptr, mediaInfo(320, 240, 25, 2, 44100));
    EXPECT_EQ(recorder.start(), -1);
    recorder.init("out.mp4", "mp4", nullptr, mediaInfo(0, 0, 25, 2, 44100));
    EXPECT_EQ(recorder.start(), -1);
    EXPECT_TRUE(messages.all().empty());
}

TEST(VelRecorder, CloseWhileRecordingEndsWithAReadableFileAndNoStopMessage)
{
    TemporaryDirectory folder;
    const fs::path out = folder.path() / "cut.mp4";
    StopMessages messages;
    auto recorder = std::make_unique<VelRecorder>(messages.callback());
    recorder->init(out.c_str(), "mp4", nullptr, mediaInfo(320, 240, 25, 2, 44100));
    ASSERT_EQ(recorder->start(), 0);
    // Decoders keep pushing from their own threads while the recorder closes.
    std::atomic<bool> closed{false};
    std::mutex pushedMutex;
    std::condition_variable pushedEnough;
    int pushed = 0;
    std::thread decoder([&] {
        test::decodeMedia(h264AacMp4(), [&](AVMediaType kind, const AVFrame& frame) {
            if (closed.load())
                return;
            if (kind == AVMEDIA_TYPE_VIDEO) {
                recorder->queueVideoFrame(&frame);
                std::lock_guard lock(pushedMutex);
                ++pushed;
                pushedEnough.notify_all();
            } else {
                recorder->queueAudioFrame(&frame);
            }
        });
    });
    {
        std::unique_lock lock(pushedMutex);
        EXPECT_TRUE(pushedEnough.wait_for(lock, std::chrono::seconds(60), [&] { return pushed >= 25; }));
    }
    recorder->close();
    closed = true;
    decoder.join();
    recorder.reset();
    EXPECT_TRUE(messages.all().empty());
    // Finished: a file cut off without its trailer has no index to read.
    EXPECT_NO_THROW(probeMedia(out.string()));
}

}  // namespace
}  // namespace vel
