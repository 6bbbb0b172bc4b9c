// Recording what a writeStream-fed player decodes, through the recorder
// exports; the files are checked with ffprobe.
#include "media_checks.h"
#include "player_fixture.h"
#include "stream_frames.h"

#include <kelvo_testing/fixtures.h>
#include <kelvo_testing/media_probe.h>
#include <kelvo_testing/nginx_server.h>
#include <kelvo_testing/temporary_directory.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>

namespace vel {
namespace {

namespace fs = std::filesystem;
using kelvo::testing::probeMedia;
using kelvo::testing::TemporaryDirectory;
using test::StreamFrames;
using test::StreamInputPlayer;

// Pictures the player shows while a recording runs (25 a second).
constexpr size_t kRecordedPictures = 40;

// The streams last three times as long as the pictures the tests wait for: a
// loaded machine drops late pictures (half of them under a sanitizer on two
// cores), and the tests count the pictures shown.
constexpr int kStreamSeconds = 12;

// 160x120 25 fps H.264 with 48 kHz mono AAC, as MPEG-TS.
fs::path monoTransportStream()
{
    const std::string duration = std::to_string(kStreamSeconds);
    return kelvo::testing::fixture(
        {"player-recorder-mono", "ts",
         {"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=25:duration=" + duration, "-f", "lavfi", "-i",
          "sine=frequency=440:sample_rate=48000:duration=" + duration, "-c:v", "libx264", "-pix_fmt", "yuv420p",
          "-g", "25", "-c:a", "aac", "-ac", "1"}});
}

// Both bit rates above 0, else the record is not taken.
RecorderParams asked(int32_t width, int32_t height, int32_t rotate, int32_t frameRate)
{
    return RecorderParams{width, height, 100, rotate, 1, 0, 0, 0, frameRate};
}

// Waits until the player has shown `more` pictures beyond those it has shown now.
testing::AssertionResult waitForMorePictures(StreamInputPlayer& player, size_t more)
{
    if (player.frames().waitFor(player.frames().count() + more))
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "the player stopped showing pictures at " << player.frames().count();
}

// A started player playing all of `stream`, with its first picture shown
// (from then on its media information knows the picture size).
void startPlaying(StreamInputPlayer& player, const StreamFrames& stream)
{
    ASSERT_EQ(player.startResult(), 0);
    ASSERT_EQ(test::writeAll(player.handle(), stream), 0);
    ASSERT_TRUE(player.frames().waitFor(1));
}

struct RecordingCase {
    const char* name;
    fs::path (*source)();
    const char* format;
    const char* extension;
    std::optional<RecorderParams> params;
    int width;
    int height;
    int frameRate;
    const char* videoCodec;  // ffprobe's codec name
    int channels;            // 0: no audio stream
    int sampleRate;
    const char* rotation;  // ffprobe's display-matrix rotation; null for none
};

void PrintTo(const RecordingCase& c, std::ostream* out)
{
    *out << c.name;
}

fs::path stereoTransportStream()
{
    return test::avTransportStream(kStreamSeconds);
}

class PlayerRecording : public testing::TestWithParam<RecordingCase> {};

TEST_P(PlayerRecording, WritesWhatWasAskedForAndReportsTheFinishedFile)
{
    const RecordingCase& c = GetParam();
    const StreamFrames stream = test::readStreamFrames(c.source());
    TemporaryDirectory folder;
    const fs::path out = folder.path() / (std::string("lesson.") + c.extension);

    StreamInputPlayer player;
    startPlaying(player, stream);
    const RecorderParams* params = c.params ? &*c.params : nullptr;
    ASSERT_EQ(ZU_ROVAR_Velplayer_initRecorder(player.handle(), out.c_str(), c.format, params), 0);
    ASSERT_EQ(ZU_ROVAR_Velplayer_startRecorder(player.handle()), 0);
    EXPECT_EQ(ZU_ROVAR_Velplayer_startRecorder(player.handle()), -1) << "a second start while recording";
    ASSERT_TRUE(waitForMorePictures(player, kRecordedPictures));
    EXPECT_EQ(ZU_ROVAR_Velplayer_stopRecorder(player.handle()), 0);
    ASSERT_TRUE(player.messages().waitFor(VEL_MSG_RECORDER_STOPPED));
    player.close();

    for (const auto& m : player.messages().messages()) {
        if (m.code == VEL_MSG_RECORDER_STOPPED) {
            EXPECT_EQ(m.a1, 0);
            EXPECT_EQ(m.a2, 0);
        }
    }
    EXPECT_EQ(player.messages().codes({VEL_MSG_RECORDER_STOPPED}).size(), 1u);

    const kelvo::testing::MediaInfo info = probeMedia(out.string());
    ASSERT_NE(info.video(), nullptr);
    EXPECT_EQ(info.video()->codecName, c.videoCodec);
    EXPECT_EQ(info.video()->width, c.width);
    EXPECT_EQ(info.video()->height, c.height);
    // At the recording's rate, most of what was shown while recording is in the file.
    EXPECT_GT(test::packetDts(out.string(), "v:0").size(), kRecordedPictures * c.frameRate / 25 / 2);
    auto video = test::streamEntries(out.string(), "v:0", "stream=profile,r_frame_rate:stream_side_data=rotation");
    EXPECT_EQ(video["r_frame_rate"], std::to_string(c.frameRate) + "/1");
    if (std::string(c.videoCodec) == "h264") {
        EXPECT_NE(video["profile"].find("Baseline"), std::string::npos) << video["profile"];
    }
    if (c.rotation) {
        EXPECT_EQ(video["rotation"], c.rotation);
    } else {
        EXPECT_EQ(video.count("rotation"), 0u);
    }

    if (c.channels == 0) {
        EXPECT_EQ(info.audio(), nullptr);
        return;
    }
    ASSERT_NE(info.audio(), nullptr);
    EXPECT_EQ(info.audio()->codecName, "aac");
    EXPECT_EQ(info.audio()->channels, c.channels);
    EXPECT_EQ(info.audio()->sampleRate, c.sampleRate);
    EXPECT_GT(test::meanVolume(out.string()), -40.0) << "the sine is in the recording";
}

INSTANTIATE_TEST_SUITE_P(
    Formats, PlayerRecording,
    testing::Values(
        // The record's size, rate and rotation; the stream's audio.
        RecordingCase{"mp4_asked", &stereoTransportStream, "mp4", "mp4", asked(256, 192, 90, 15), 256, 192, 15,
                      "h264", 2, 44100, "90"},
        // No record: the stream's size, 25 frames a second, no rotation.
        RecordingCase{"mp4_stream", &monoTransportStream, "mp4", "mp4", std::nullopt, 160, 120, 25, "h264", 1,
                      48000, nullptr},
        // A rotation without the bit rates: the rest comes from the stream.
        RecordingCase{"mov_rotated", &stereoTransportStream, "mov", "mov", RecorderParams{0, 0, 0, 270, 0, 0, 0, 0, 0},
                      320, 240, 25, "h264", 2, 44100, "-90"},
        RecordingCase{"gif", &stereoTransportStream, "gif", "gif", asked(160, 120, 0, 10), 160, 120, 10, "gif", 0,
                      0, nullptr}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(PlayerRecorder, StopWithoutStartAndStartWithoutInitChangeNothing)
{
    const StreamFrames stream = test::readStreamFrames(stereoTransportStream());
    TemporaryDirectory folder;
    const fs::path out = folder.path() / "never.mp4";

    StreamInputPlayer player;
    startPlaying(player, stream);
    EXPECT_EQ(ZU_ROVAR_Velplayer_startRecorder(player.handle()), -1) << "nothing to record into yet";
    EXPECT_EQ(ZU_ROVAR_Velplayer_stopRecorder(player.handle()), 0);
    ASSERT_EQ(ZU_ROVAR_Velplayer_initRecorder(player.handle(), out.c_str(), "mp4", nullptr), 0);
    EXPECT_EQ(ZU_ROVAR_Velplayer_stopRecorder(player.handle()), 0);
    ASSERT_TRUE(waitForMorePictures(player, 10));
    EXPECT_FALSE(fs::exists(out));

    // The recorder still records after those, and reports that one stop only.
    ASSERT_EQ(ZU_ROVAR_Velplayer_startRecorder(player.handle()), 0);
    ASSERT_TRUE(waitForMorePictures(player, 10));
    EXPECT_EQ(ZU_ROVAR_Velplayer_stopRecorder(player.handle()), 0);
    ASSERT_TRUE(player.messages().waitFor(VEL_MSG_RECORDER_STOPPED));
    player.close();
    EXPECT_EQ(player.messages().codes({VEL_MSG_RECORDER_STOPPED}).size(), 1u);
    EXPECT_NO_THROW(probeMedia(out.string()));
}

TEST(PlayerRecorder, AStartAfterAStopRecordsAgainWithoutANewInit)
{
    const StreamFrames stream = test::readStreamFrames(stereoTransportStream());
    TemporaryDirectory folder;
    const fs::path out = folder.path() / "lesson.mp4";
    const fs::path first = folder.path() / "first.mp4";

    StreamInputPlayer player;
    startPlaying(player, stream);
    ASSERT_EQ(ZU_ROVAR_Velplayer_initRecorder(player.handle(), out.c_str(), "mp4", nullptr), 0);
    ASSERT_EQ(ZU_ROVAR_Velplayer_startRecorder(player.handle()), 0);
    ASSERT_TRUE(waitForMorePictures(player, 15));
    EXPECT_EQ(ZU_ROVAR_Velplayer_stopRecorder(player.handle()), 0);
    ASSERT_TRUE(player.messages().waitFor(VEL_MSG_RECORDER_STOPPED));
    fs::rename(out, first);

    // The stop unhooked the decoders; the new start must hook them again.
    ASSERT_EQ(ZU_ROVAR_Velplayer_startRecorder(player.handle()), 0);
    ASSERT_TRUE(waitForMorePictures(player, 15));
    EXPECT_EQ(ZU_ROVAR_Velplayer_stopRecorder(player.handle()), 0);
    ASSERT_TRUE(player.messages().waitFor(VEL_MSG_RECORDER_STOPPED, 2));
    player.close();

    for (const fs::path& file : {first, out}) {
        SCOPED_TRACE(file.filename().string());
        EXPECT_GT(test::packetDts(file.string(), "v:0").size(), 5u);
        EXPECT_GT(test::packetDts(file.string(), "a:0").size(), 5u);
    }
}

// A recorded lesson's player decodes on its own playback threads through the
// same decoders: its recording takes their frames as well.
TEST(PlayerRecorder, ARecordedLessonsPlayerRecordsToo)
{
    const fs::path playlist = kelvo::testing::hlsVod();
    kelvo::testing::NginxServer nginx(playlist.parent_path());
    TemporaryDirectory folder;
    const fs::path out = folder.path() / "lesson.mp4";

    test::MessageRecorder messages;
    test::FrameCollector frames;
    const int64_t handle = ZU_ROVAR_Velplayer_OpenHls(nginx.url("/" + playlist.filename().string()).c_str(), nullptr,
                                                      0, nullptr, nullptr, 0, "sid");
    ASSERT_NE(handle, 0);
    ZU_ROVAR_Velplayer_SetMsgCallBack(&test::MessageRecorder::callback, messages.user(), handle);
    ZU_ROVAR_Velplayer_SetVelVideoFrameCallBack(handle, &test::FrameCollector::callback,
                                                reinterpret_cast<int64_t>(&frames));
    EXPECT_EQ(ZU_ROVAR_Velplayer_Play_Live(handle), 0);
    EXPECT_TRUE(frames.waitFor(1));
    EXPECT_EQ(ZU_ROVAR_Velplayer_initRecorder(handle, out.c_str(), "mp4", nullptr), 0);
    EXPECT_EQ(ZU_ROVAR_Velplayer_startRecorder(handle), 0);
    EXPECT_TRUE(frames.waitFor(frames.count() + 25));
    EXPECT_EQ(ZU_ROVAR_Velplayer_stopRecorder(handle), 0);
    EXPECT_TRUE(messages.waitFor(VEL_MSG_RECORDER_STOPPED));
    ZU_ROVAR_Velplayer_Close(handle, 0);

    EXPECT_GT(test::packetDts(out.string(), "v:0").size(), 12u);
    EXPECT_GT(test::packetDts(out.string(), "a:0").size(), 12u);
}

// Closing the player ends its recorder's threads; the file is finished with
// what was encoded, whether the recording was running or finishing.
TEST(PlayerRecorder, ClosingThePlayerFinishesTheRecordingsFile)
{
    const struct {
        const char* name;
        bool stopFirst;
    } cases[] = {{"recording", false}, {"stopping", true}};
    const StreamFrames stream = test::readStreamFrames(stereoTransportStream());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryDirectory folder;
        const fs::path out = folder.path() / "cut.mp4";
        StreamInputPlayer player;
        startPlaying(player, stream);
        ASSERT_EQ(ZU_ROVAR_Velplayer_initRecorder(player.handle(), out.c_str(), "mp4", nullptr), 0);
        ASSERT_EQ(ZU_ROVAR_Velplayer_startRecorder(player.handle()), 0);
        ASSERT_TRUE(waitForMorePictures(player, 25));
        if (c.stopFirst) {
            EXPECT_EQ(ZU_ROVAR_Velplayer_stopRecorder(player.handle()), 0);
        }
        EXPECT_EQ(player.close(), 0);

        ASSERT_TRUE(player.messages().waitFor(VEL_MSG_PLAYER_DESTROYED));
        if (!c.stopFirst) {
            EXPECT_TRUE(player.messages().codes({VEL_MSG_RECORDER_STOPPED}).empty());
        }
        // A file cut off without its trailer has no index to read.
        kelvo::testing::MediaInfo info;
        ASSERT_NO_THROW(info = probeMedia(out.string()));
        ASSERT_NE(info.video(), nullptr);
        EXPECT_GT(test::packetDts(out.string(), "v:0").size(), 5u);
    }
}

}  // namespace
}  // namespace vel
