// The recorded-stream player through the exports of the shared library, with
// the engine's own time limits (reads 10 s, open attempts 20 s, the open a
// minute), against servers that are slower or stickier than those limits: a
// segment server that overstates every Content-Length and holds the connection
// open, an input answered after 12 s and a server that never answers.
#include "message_recorder.h"
#include "recorded_player/recorded_player_fixture.h"
#include "velplayer_api.h"

#include <gtest/gtest.h>
#include <kelvo_testing/fault_http_server.h>
#include <kelvo_testing/files.h>
#include <kelvo_testing/fixtures.h>

#include <chrono>
#include <string>
#include <thread>

namespace vel::test {
namespace {

using namespace std::chrono_literals;
using kelvo::testing::Fault;
using kelvo::testing::FaultHttpServer;
using kelvo::testing::FaultRule;

// 12 s of testsrc2 and a tone as HLS VOD: six 2 s segments ("lesson0.ts" ...)
// cut on key frames, the whole lesson 300 pictures.
constexpr int kLessonSegments = 6;
constexpr int kPicturesPerSegment = 50;

std::filesystem::path lessonHls()
{
    return kelvo::testing::fixture(
        {"lesson",
         "m3u8",
         {"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25:duration=12", "-f", "lavfi", "-i",
          "sine=frequency=440:sample_rate=44100:duration=12", "-c:v", "libx264", "-preset", "veryfast", "-pix_fmt",
          "yuv420p", "-g", "50", "-keyint_min", "50", "-sc_threshold", "0", "-c:a", "aac", "-ac", "2", "-f", "hls",
          "-hls_time", "2", "-hls_playlist_type", "vod"}});
}

std::string segment(int i)
{
    return "/lesson" + std::to_string(i) + ".ts";
}

// A player with the engine's own settings (the first three open attempts end
// at the 5 s reopen time-out), started at once.
class Player {
public:
    explicit Player(const std::string& url)
    {
        handle_ = ZU_ROVAR_Velplayer_OpenHls(url.c_str(), nullptr, 0, nullptr, nullptr, 0, "sid");
        ZU_ROVAR_Velplayer_SetMsgCallBack(&MessageRecorder::callback, messages_.user(), handle_);
        ZU_ROVAR_Velplayer_SetVelVideoFrameCallBack(handle_, &FrameCounter::callback,
                                                    reinterpret_cast<int64_t>(&frames_));
        startResult_ = ZU_ROVAR_Velplayer_Play_Live(handle_);
    }
    ~Player() { ZU_ROVAR_Velplayer_Close(handle_, 0); }
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    int64_t startResult() const { return startResult_; }
    MessageRecorder& messages() { return messages_; }
    int64_t frames() { return frames_.frames(); }
    int64_t count(int64_t code) { return countOf(messages_, code); }
    // The playback's endings: -974, or -975 for one that ended early.
    int64_t endings() { return count(VEL_MSG_END_OF_STREAM) + count(VEL_MSG_RECORDED_ENDED_EARLY); }
    bool waitForEnding(std::chrono::seconds limit)
    {
        return eventually([&] { return endings() > 0; }, limit);
    }

private:
    MessageRecorder messages_;
    FrameCounter frames_;
    int64_t handle_ = 0;
    int64_t startResult_ = -1;
};

class RecordedLimits : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ZU_ROVAR_Velplayer_Init(); }

    FaultHttpServer server_{lessonHls().parent_path()};
    std::string url(const std::string& path) const { return server_.url(path); }
};

TEST_F(RecordedLimits, SegmentsThatOverstateTheirLengthAndHoldTheConnectionEndTheLessonWithinAMinute)
{
    // Each segment: 200 with a Content-Length 100000 beyond its bytes, the bytes,
    // then the connection held open and silent for 120 s.
    for (int i = 0; i < kLessonSegments; ++i)
        server_.setRule(segment(i), FaultRule::wrongLength(100000, Fault::kLengthOverstated).heldFor(120000));
    Player player(url("/lesson.m3u8"));
    ASSERT_EQ(player.startResult(), 0);
    ASSERT_TRUE(player.waitForEnding(60s)) << "no ending within a minute of the start";
    std::this_thread::sleep_for(1s);
    EXPECT_EQ(player.endings(), 1);
    // Every segment waited out its read limit: three of them in a row are the
    // end of what can be read, which plays out and ends early.
    EXPECT_EQ(player.count(VEL_MSG_RECORDED_ENDED_EARLY), 1);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(server_.requests(segment(i)), 1) << "segment " << i << " asked once, on a connection of its own";
    EXPECT_LE(server_.requests(segment(3)), 1);
    EXPECT_EQ(server_.requests(segment(4)), 0);
    // The pictures of the three segments that arrived, and none after them.
    EXPECT_GE(player.frames(), 3 * kPicturesPerSegment - 25);
    EXPECT_LE(player.frames(), 3 * kPicturesPerSegment);
}

TEST_F(RecordedLimits, AnInputAnsweredAfterTwelveSecondsPlaysFromTheFourthAttempt)
{
    server_.setText("/whole.mp4", kelvo::testing::readFile(kelvo::testing::h264AacMp4()));
    const struct {
        const char* name;
        std::string path;
        int64_t pictures;
    } cases[] = {
        {"the playlist of the 12 s lesson", "/lesson.m3u8", kLessonSegments * kPicturesPerSegment},
        {"a 4 s file", "/whole.mp4", 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The first three attempts end at the reopen time-out (5 s), the fourth
        // may last 20 s and gets its answer.
        server_.setRule(c.path, FaultRule::slow(12000));
        Player player(url(c.path));
        ASSERT_TRUE(player.waitForEnding(120s)) << "no ending";
        EXPECT_EQ(player.count(VEL_MSG_RECORDED_OPEN_FAILED), 0);
        EXPECT_EQ(player.count(VEL_MSG_END_OF_STREAM), 1) << "played to its end";
        // One request per attempt (under load an attempt may end before it sends its own).
        EXPECT_LE(server_.requests(c.path), 4);
        EXPECT_GE(player.frames(), c.pictures * 9 / 10);
    }
}

TEST_F(RecordedLimits, AServerThatNeverAnswersFailsTheOpenAtTheOneMinuteDeadline)
{
    server_.setRule("/lesson.m3u8", FaultRule::of(Fault::kNeverAnswer));
    Player player(url("/lesson.m3u8"));
    ASSERT_TRUE(player.messages().waitFor(VEL_MSG_RECORDED_OPEN_FAILED, 1, 120s));
    // Three attempts of 5 s, two of 20 s and what is left of the minute; under
    // load an attempt may end before it sends its request.
    EXPECT_LE(server_.requests("/lesson.m3u8"), 6);
    EXPECT_GE(server_.requests("/lesson.m3u8"), 5);
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(player.count(VEL_MSG_RECORDED_OPEN_FAILED), 1);
    EXPECT_EQ(player.frames(), 0);
}

}  // namespace
}  // namespace vel::test
