// Remux through the exports against HLS and MP4 served by a local nginx, checked with ffprobe/ffmpeg.
#include "hls_playlists.h"
#include "media_checks.h"
#include "remux_events.h"
#include "silent_listener.h"
#include "velplayer_api.h"

#include <gtest/gtest.h>
#include <kelvo_testing/fixtures.h>
#include <kelvo_testing/media_probe.h>
#include <kelvo_testing/nginx_server.h>
#include <kelvo_testing/temporary_directory.h>

#include <chrono>
#include <filesystem>
#include <utility>
#include <vector>

namespace {

using kelvo::testing::NginxOptions;
using kelvo::testing::NginxServer;
using kelvo::testing::probeMedia;
using kelvo::testing::TemporaryDirectory;
using vel::test::HlsPlaylists;
using vel::test::RemuxEvents;
using vel::test::RemuxJob;

// Runs remux jobs through the exported functions and checks both the reported events and the files
// written. The fixture's tests share one server and one set of playlists, while each test writes
// into a temporary directory of its own. Most go through remux(), which starts a job, waits for
// its outcome, stops it and hands back the reports. The tests for synchronous calls, cancelling
// and null arguments drive the exports directly, because there the return values or the moment of
// the stop matter.
class RemuxTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        playlists_ = new HlsPlaylists();
        NginxOptions options;
        // The cancel test reads through /slow/ so that its copy is still under way when the stop
        // comes.
        options.slowLocations.push_back({"/slow/", 64 * 1024});
        nginx_ = new NginxServer(playlists_->root(), options);
    }
    static void TearDownTestSuite()
    {
        // The server goes first, since it serves files out of the playlists' root.
        delete nginx_;
        delete playlists_;
    }

    static std::string url(const std::string& path) { return nginx_->url(path); }
    std::string out(const std::string& name) const { return (dir_.path() / name).string(); }

    // Runs a job to its outcome with a callback; returns the events.
    std::vector<std::pair<int64_t, int64_t>> remux(const std::string& input, int64_t startMs, int64_t endMs,
                                                   const std::string& output)
    {
        RemuxJob job(ZU_ROVAR_Transcode_create());
        RemuxEvents events;
        // With a callback, 0 only says that the job has started; success or failure arrives later
        // as an event.
        EXPECT_EQ(ZU_ROVAR_Trancode_startRemux(job.get(), input.c_str(), startMs, endMs, nullptr, 0, output.c_str(),
                                               &RemuxEvents::callback, events.user()),
                  0);
        // The result is not looked at here: after a timeout the returned list simply has no
        // outcome at its end, and the callers' checks of the last event fail.
        events.waitForOutcome();
        // Locals are destroyed in reverse order, so `events` dies before `job`. The reporting has
        // to be over before this function returns.
        EXPECT_EQ(ZU_ROVAR_Transcode_stopRemux(job.get()), 0);
        return events.events();
    }

    static HlsPlaylists* playlists_;
    static NginxServer* nginx_;
    TemporaryDirectory dir_{"engine-remux"};
};

HlsPlaylists* RemuxTest::playlists_ = nullptr;
NginxServer* RemuxTest::nginx_ = nullptr;

TEST_F(RemuxTest, WholeLessonKeepsCodecsDurationOrderAndFrames)
{
    const std::string input = url(HlsPlaylists::kVod);
    const std::string output = out("lesson.mp4");
    const auto events = remux(input, 0, 0, output);

    ASSERT_GE(events.size(), 2u);
    // A finished copy ends with progress 100 and then the outcome {0, 0}, hence at least two
    // events.
    EXPECT_EQ(events[events.size() - 2], std::make_pair(int64_t{1}, int64_t{100}));
    EXPECT_EQ(events.back(), std::make_pair(int64_t{0}, int64_t{0}));
    // The last event is left out because it is the outcome, whose value 0 would break the rising
    // order. With five events the loop compares 1, 2 and 3 with their predecessors.
    for (size_t i = 1; i + 1 < events.size(); ++i) {
        EXPECT_EQ(events[i].first, 1);
        EXPECT_GT(events[i].second, events[i - 1].second) << "progress grows at each report";
    }

    const auto source = probeMedia(input);
    const auto copy = probeMedia(output);
    ASSERT_NE(copy.video(), nullptr);
    ASSERT_NE(copy.audio(), nullptr);
    EXPECT_EQ(copy.video()->codecName, source.video()->codecName);
    EXPECT_EQ(copy.audio()->codecName, source.audio()->codecName);
    EXPECT_NEAR(copy.durationSeconds, source.durationSeconds, 0.1);
    // Equal or falling dts would mean that packets were written twice or out of order.
    EXPECT_TRUE(vel::test::strictlyIncreasing(vel::test::packetDts(output, "v:0")));
    EXPECT_TRUE(vel::test::strictlyIncreasing(vel::test::packetDts(output, "a:0")));
    // Audio ahead of the first picture lands before zero and is cut by the MP4 edit list.
    auto copied = vel::test::frameHashes({"-i", output});
    auto original = vel::test::frameHashes({"-i", input});
    EXPECT_EQ(copied[0], original[0]);
    ASSERT_LE(copied[1].size(), original[1].size());
    EXPECT_LE(original[1].size() - copied[1].size(), 2u);
    // Only leading audio frames may be missing, so the original is trimmed from the front to the
    // copy's length. With 190 original and 188 copied hashes the first two are dropped and the
    // rest must match one by one.
    original[1].erase(original[1].begin(), original[1].end() - static_cast<std::ptrdiff_t>(copied[1].size()));
    EXPECT_EQ(copied[1], original[1]);
}

TEST_F(RemuxTest, RangeEndsAtTheFirstKeyFrameAtOrAfterItsEnd)
{
    // Key frames every 2 s: 2000..6000 copies exactly 4 s; 2000..5000 runs on to 6000.
    for (const auto& [endMs, seconds] : {std::pair{6000, 4.0}, std::pair{5000, 4.0}}) {
        SCOPED_TRACE(endMs);
        const std::string output = out("range-" + std::to_string(endMs) + ".mp4");
        const auto events = remux(url(HlsPlaylists::kVod), 2000, endMs, output);
        ASSERT_FALSE(events.empty());
        EXPECT_EQ(events.back().first, 0);
        EXPECT_NEAR(probeMedia(output).durationSeconds, seconds, 0.1);
        EXPECT_TRUE(vel::test::strictlyIncreasing(vel::test::packetDts(output, "v:0")));
        const auto copied = vel::test::frameHashes({"-i", output, "-map", "0:v"});
        ASSERT_EQ(copied.at(0).size(), 100u) << "4 s of 25 fps";
        // The reference is decoded from the source at 2 s. The frame limit of 100 stops it after
        // the same 4 s at 25 fps that the copy holds.
        EXPECT_EQ(copied, vel::test::frameHashes({"-ss", "2", "-i", url(HlsPlaylists::kVod), "-map", "0:v",
                                                  "-frames:v", "100"}));
    }
}

TEST_F(RemuxTest, DiscontinuityKeepsTimestampsContinuous)
{
    const std::string output = out("discontinuity.mp4");
    const auto events = remux(url(HlsPlaylists::kDiscontinuity), 0, 0, output);
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().first, 0);
    // A timestamp jump carried over from the source would show up as a wrong duration or as a dts
    // that steps back, so both are checked.
    EXPECT_NEAR(probeMedia(output).durationSeconds, 8.0, 0.1);
    EXPECT_TRUE(vel::test::strictlyIncreasing(vel::test::packetDts(output, "v:0")));
    EXPECT_TRUE(vel::test::strictlyIncreasing(vel::test::packetDts(output, "a:0")));
}

TEST_F(RemuxTest, FailuresAreReportedOnceAsMinusOne)
{
    // Stands in as the target of the network output case. It lives through all cases so that its
    // connection count can be checked after the loop.
    vel::test::SilentListener peer;
    const struct {
        const char* name;
        std::string input;
        int64_t startMs;
        int64_t endMs;
        std::string output;
    } cases[] = {
        {"closed port", "http://127.0.0.1:1/index.m3u8", 0, 0, out("failed.mp4")},
        {"missing file", url("/missing.m3u8"), 0, 0, out("failed.mp4")},
        {"local file", kelvo::testing::h264AacMp4().string(), 0, 0, out("failed.mp4")},
        {"end before start", url(HlsPlaylists::kVod), 4000, 2000, out("failed.mp4")},
        {"expired segment", url(HlsPlaylists::kExpired), 0, 0, out("failed.mp4")},
        {"the video changes codec", url(HlsPlaylists::kCodecChange), 0, 0, out("failed.mp4")},
        {"network output", url(HlsPlaylists::kVod), 0, 0,
         "tcp://127.0.0.1:" + std::to_string(peer.port()) + "/lesson.mp4"},
        {"unwritable output", url(HlsPlaylists::kVod), 0, 0, out("no-such-folder/lesson.mp4")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto events = remux(c.input, c.startMs, c.endMs, c.output);
        // The pair {9, 9} takes the place of a missing last event, so an empty list fails the
        // comparison and back() is not called on it.
        ASSERT_EQ(events.size() > 0 ? events.back() : std::make_pair(int64_t{9}, int64_t{9}),
                  std::make_pair(int64_t{-1}, int64_t{0}));
        for (size_t i = 0; i + 1 < events.size(); ++i)
            EXPECT_EQ(events[i].first, 1) << "only progress before the failure";
        // Several cases share failed.mp4, so the file must be gone after each one or the next
        // would fail here too.
        EXPECT_FALSE(std::filesystem::exists(c.output)) << "no file that looks like the lesson";
    }
    EXPECT_EQ(peer.connections(), 0) << "a copy never leaves for the network";
}

TEST_F(RemuxTest, WithoutACallbackTheCallerGetsTheResult)
{
    RemuxJob job(ZU_ROVAR_Transcode_create());
    const std::string good = out("sync.mp4");
    // Without a callback the call returns only when the copy is over, which is why the file can be
    // probed on the next line with no wait or stop between.
    EXPECT_EQ(ZU_ROVAR_Trancode_startRemux(job.get(), url(HlsPlaylists::kVod).c_str(), 0, 4000, nullptr, 0,
                                           good.c_str(), nullptr, 0),
              0);
    EXPECT_NEAR(probeMedia(good).durationSeconds, 4.0, 0.1);
    // The same job is used again after a completed run, and the failure now comes back as the
    // return value.
    EXPECT_EQ(ZU_ROVAR_Trancode_startRemux(job.get(), "http://127.0.0.1:1/x.m3u8", 0, 0, nullptr, 0,
                                           out("bad.mp4").c_str(), nullptr, 0),
              -1);
}

TEST_F(RemuxTest, CancelReportsNothingMoreAndTheJobRestarts)
{
    RemuxJob job(ZU_ROVAR_Transcode_create());
    RemuxEvents cancelled;
    ASSERT_EQ(ZU_ROVAR_Trancode_startRemux(job.get(), url(std::string("/slow") + HlsPlaylists::kVod).c_str(), 0, 0,
                                           nullptr, 0, out("cancelled.mp4").c_str(), &RemuxEvents::callback,
                                           cancelled.user()),
              0);
    // Stopping only after the first report makes sure that the copy was really running.
    cancelled.waitForProgress();
    EXPECT_EQ(ZU_ROVAR_Transcode_stopRemux(job.get()), 0);
    // Taken after the stop has returned, so a report that came later would make the list differ
    // from this one in the last check.
    const auto atStop = cancelled.events();
    ASSERT_FALSE(atStop.empty());
    // Only progress below 100 may be there: a cancelled job reports neither completion nor
    // failure.
    for (const auto& [kind, value] : atStop) {
        EXPECT_EQ(kind, 1);
        EXPECT_LT(value, 100);
    }

    // A second collector keeps the two runs apart; with a shared one a late report of the first
    // run could not be told from the second's.
    RemuxEvents restarted;
    ASSERT_EQ(ZU_ROVAR_Trancode_startRemux(job.get(), url(HlsPlaylists::kVod).c_str(), 0, 0, nullptr, 0,
                                           out("restarted.mp4").c_str(), &RemuxEvents::callback, restarted.user()),
              0);
    EXPECT_EQ(restarted.waitForOutcome(), 0);
    EXPECT_EQ(cancelled.events(), atStop) << "a cancelled remux never reports again";
}

TEST_F(RemuxTest, Hvc1TagOnlyInTheMp4Family)
{
    // The HEVC file is not among the shared playlists, so this test serves it from a directory and
    // server of its own.
    TemporaryDirectory served("engine-hevc");
    std::filesystem::copy_file(kelvo::testing::hevcMp4(), served.path() / "hevc.mp4");
    NginxServer nginx(served.path());
    const std::string input = nginx.url("/hevc.mp4");

    const std::string mp4 = out("hevc.mp4");
    ASSERT_EQ(remux(input, 0, 0, mp4).back().first, 0);
    EXPECT_EQ(vel::test::codecTag(mp4, "v:0"), "hvc1");

    const std::string mkv = out("hevc.mkv");
    ASSERT_EQ(remux(input, 0, 0, mkv).back().first, 0);
    EXPECT_EQ(probeMedia(mkv).video()->codecName, "hevc");
    // The same input gives a different tag in Matroska, so the tag must follow the output
    // container and not the codec alone.
    EXPECT_NE(vel::test::codecTag(mkv, "v:0"), "hvc1");
}

// Needs no server, hence no fixture: each start lacks its job, its input or its output and must be
// refused with -1.
TEST(RemuxExports, NullArgumentsAreRefused)
{
    RemuxJob job(ZU_ROVAR_Transcode_create());
    ASSERT_NE(job, nullptr);
    EXPECT_EQ(ZU_ROVAR_Trancode_startRemux(nullptr, "u", 0, 0, nullptr, 0, "o.mp4", nullptr, 0), -1);
    EXPECT_EQ(ZU_ROVAR_Trancode_startRemux(job.get(), nullptr, 0, 0, nullptr, 0, "o.mp4", nullptr, 0), -1);
    EXPECT_EQ(ZU_ROVAR_Trancode_startRemux(job.get(), "u", 0, 0, nullptr, 0, nullptr, nullptr, 0), -1);
    // Stopping a job that has nothing running counts as success; only a null job is an error.
    EXPECT_EQ(ZU_ROVAR_Transcode_stopRemux(job.get()), 0);
    EXPECT_EQ(ZU_ROVAR_Transcode_stopRemux(nullptr), -1);
    EXPECT_EQ(ZU_ROVAR_Transcode_close(nullptr), -1);
}

}  // namespace
