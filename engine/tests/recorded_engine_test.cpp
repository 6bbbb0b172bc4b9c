// The recorded-stream engine against HLS served by a local nginx and against
// peers that refuse or never answer.
#include "ffmpeg/input_deadline.h"
#include "hls_playlists.h"
#include "recorded_engine_probe.h"
#include "silent_listener.h"

#include <gtest/gtest.h>
#include <kelvo_testing/fixtures.h>
#include <kelvo_testing/files.h>
#include <kelvo_testing/nginx_server.h>
#include <kelvo_testing/process.h>
#include <kelvo_testing/temporary_directory.h>
#include <kelvo_testing/test_certificates.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

using kelvo::testing::NginxOptions;
using kelvo::testing::NginxServer;
using vel::test::EngineSettings;
using vel::test::HlsPlaylists;
using vel::test::ReadPacket;
using vel::test::RecordedEngineProbe;

// What one reading pass took, in the order the packets were queued. The two flags are set on the
// first -1 from a stream and stay set. If either is still false after readToEnd, the pass was
// stopped by `until` or by the time limit, which is why tests assert both before they trust a
// packet count.
struct ReadOutcome {
    std::vector<ReadPacket> video;
    std::vector<ReadPacket> audio;
    bool videoEnded = false;
    bool audioEnded = false;
};

// Reads both streams as the playback threads do until each reports its end
// (or `until` holds), then keeps asking `extraRounds` more times.
ReadOutcome readToEnd(RecordedEngineProbe& probe, int extraRounds = 0,
                      const std::function<bool(const ReadOutcome&)>& until = nullptr)
{
    ReadOutcome outcome;
    // The limit keeps a stalled engine from hanging the suite. Passing it is not a failure here:
    // the partial outcome is returned and the caller's assertions must notice what is missing.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    while (!(outcome.videoEnded && outcome.audioEnded) && !(until && until(outcome)) &&
           std::chrono::steady_clock::now() < deadline) {
        // Stream 1 is video and stream 0 is audio. Both are asked in each round, so neither queue
        // is left to fill while the other is drained. A result of -1 is the stream's end and 0
        // means nothing was taken this time.
        const int video = probe.read(1, outcome.video);
        const int audio = probe.read(0, outcome.audio);
        // The old value is kept by the `or`, because a stream that has ended is still read while
        // the other goes on, and a later result must not undo its end.
        outcome.videoEnded = outcome.videoEnded || video == -1;
        outcome.audioEnded = outcome.audioEnded || audio == -1;
        if (video == 0 && audio == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));  // a player's polling step
    }
    // These results are ignored on purpose. The rounds exist to show what further reading
    // provokes: 30 of them keep asking for at least 300 ms after the end, enough for a repeated
    // event to show up in the probe's counts.
    for (int i = 0; i < extraRounds; ++i) {
        probe.read(1, outcome.video);
        probe.read(0, outcome.audio);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return outcome;
}

int64_t durationOf(HlsHandle* handle)
{
    // Both outputs start at 0, so a call that leaves them alone reads as a duration of 0, which is
    // distinct from the -1 expected for an input of unknown duration.
    int64_t position = 0;
    int64_t duration = 0;
    hls_pos_get(handle, &position, &duration);
    return duration;
}

// One served directory and one server are shared by the whole suite, since generating media and
// starting nginx for each test would be slow. The probe's log and after-close events are static,
// so they outlive a probe and have to be emptied before each test.
class RecordedEngineTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Comes first: the copies below go into its root, and the server is started on that same
        // directory.
        playlists_ = new HlsPlaylists();
        // Matroska written with `-live 1` carries no duration, which is what the unknown-duration
        // test needs. Three seconds at 25 fps give the 75 pictures that test counts.
        const auto live = kelvo::testing::fixture(
            {"live-3s", "mkv",
             {"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=25:duration=3", "-f", "lavfi", "-i",
              "sine=duration=3", "-c:v", "libx264", "-g", "25", "-c:a", "aac", "-f", "matroska", "-live", "1"}});
        // copy_file throws if the target exists, so these names must not clash with anything the
        // playlists already placed in the root.
        std::filesystem::copy_file(live, playlists_->root() / "live.mkv");
        std::filesystem::copy_file(kelvo::testing::videoOnlyMp4(), playlists_->root() / "video-only.mp4");
        std::filesystem::copy_file(kelvo::testing::audioOnlyM4a(), playlists_->root() / "audio-only.m4a");
        NginxOptions options;
        // The limit hangs on a path prefix, so a test gets the throttled variant of a playlist by
        // putting "/slow" in front of its usual path, with no second copy of the media.
        options.slowLocations.push_back({"/slow/", 40 * 1024});
        nginx_ = new NginxServer(playlists_->root(), options);
    }
    static void TearDownTestSuite()
    {
        // The server goes before the directory it serves.
        delete nginx_;
        delete playlists_;
    }
    void SetUp() override
    {
        RecordedEngineProbe::clearLog();
        // Called for its side effect: the returned events are dropped, so a late one from an
        // earlier test cannot be counted in this one.
        RecordedEngineProbe::takeEventsAfterClose();
    }

    static std::string url(const std::string& path) { return nginx_->url(path); }

    static HlsPlaylists* playlists_;
    static NginxServer* nginx_;
};

HlsPlaylists* RecordedEngineTest::playlists_ = nullptr;
NginxServer* RecordedEngineTest::nginx_ = nullptr;

TEST_F(RecordedEngineTest, OpensProbesAndQueuesEveryPacketInOrder)
{
    RecordedEngineProbe probe;
    ASSERT_TRUE(probe.open(url(HlsPlaylists::kVod)));
    ASSERT_TRUE(probe.waitForEvent(vel::hls::kEventInputReady));

    const std::vector<int> events = probe.events();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.front(), vel::hls::kEventBuffering) << "hls_open reports the initial record";
    // Index of the first occurrence, or the list's size when the event is absent. A missing stream
    // or media-info event therefore gets the largest index and fails the "less than" checks below
    // instead of slipping through.
    const auto position = [&](int event) { return std::find(events.begin(), events.end(), event) - events.begin(); };
    EXPECT_EQ(std::count(events.begin(), events.end(), vel::hls::kEventStreamAdded), 2);
    EXPECT_LT(position(vel::hls::kEventStreamAdded), position(vel::hls::kEventMediaInfo));
    EXPECT_LT(position(vel::hls::kEventMediaInfo), position(vel::hls::kEventInputReady));
    EXPECT_EQ(probe.count(vel::hls::kEventNoAudio), 0);

    const VelMediaInfo info = probe.mediaInfo();
    EXPECT_EQ(info.width, 320);
    EXPECT_EQ(info.height, 240);
    EXPECT_STREQ(info.videoCodec, "h264");
    EXPECT_STREQ(info.audioCodec, "aac");
    EXPECT_EQ(info.audioChannels, 2);
    EXPECT_EQ(info.audioSampleRate, 44100);
    // The duration is in milliseconds. The margin allows for audio and video that do not end at
    // exactly 10 s.
    EXPECT_NEAR(static_cast<double>(durationOf(probe.handle())), 10000.0, 50.0);
    EXPECT_EQ(hls_has_stream(probe.handle()), 1);

    const ReadOutcome all = readToEnd(probe);
    ASSERT_TRUE(all.videoEnded && all.audioEnded);
    ASSERT_EQ(all.video.size(), 250u) << "10 s at 25 fps";
    EXPECT_EQ(all.video.front().key, 1);
    EXPECT_NEAR(static_cast<double>(all.video.front().pts), 0.0, 100.0);
    // Sequence numbers must run 0, 1, 2 and so on, so a lost, repeated or reordered packet fails
    // at its index. Decode times are compared, not presentation times, because B frames make the
    // latter go back and forth in queue order.
    for (size_t i = 0; i < all.video.size(); ++i) {
        EXPECT_EQ(all.video[i].sequence, static_cast<int32_t>(i));
        EXPECT_EQ(all.video[i].kind, vel::kPacketVideo);
        EXPECT_TRUE(all.video[i].startCode) << "H.264 is queued in start-code form";
        if (i > 0) {
            EXPECT_GT(all.video[i].dts, all.video[i - 1].dts);
        }
    }
    ASSERT_FALSE(all.audio.empty());
    // Audio has no reordering, so its presentation times can be compared directly. Equal
    // neighbours are accepted.
    for (size_t i = 1; i < all.audio.size(); ++i) {
        EXPECT_GE(all.audio[i].pts, all.audio[i - 1].pts);
        EXPECT_EQ(all.audio[i].kind, vel::kPacketAudio);
    }
    int64_t at = 0;
    int64_t duration = 0;
    hls_pos_get(probe.handle(), &at, &duration);
    // With everything read, the position has to reach the end; one millisecond of slack covers
    // rounding.
    EXPECT_GE(at, duration - 1);

    probe.close();
    // The read loop may still report its buffering while the close waits for it to end.
    const std::vector<int> after = RecordedEngineProbe::takeEventsAfterClose();
    EXPECT_EQ(std::count(after.begin(), after.end(), vel::hls::kEventFreed), 1);
    ASSERT_FALSE(after.empty());
    // Being last matters as much as being single: after this event the host may drop whatever its
    // callback uses.
    EXPECT_EQ(after.back(), vel::hls::kEventFreed);
}

TEST_F(RecordedEngineTest, SeeksLandOnKeyFramesOrExactlyWhenAccurate)
{
    // Times count from the input's start (its first audio); pictures start a little later.
    // Key frames every 2 s of pictures; decode order puts a P frame before the B frames
    // it carries, so an accurate seek may land a little after its target.
    const struct {
        int64_t target;
        int32_t accurate;
        int64_t keyFrame;  // seconds of pictures of the key frame the seek starts from
        bool lands;        // the first queued picture is the key frame itself
    } cases[] = {
        {5000, 0, 4, true},
        {5000, 1, 4, false},
        {10000, 0, 8, true},  // the duration itself is moved 1 s back: 9 s, key frame at 8 s
        {0, 1, 0, true},
    };
    RecordedEngineProbe probe;
    ASSERT_TRUE(probe.open(url(HlsPlaylists::kVod)));
    ASSERT_TRUE(probe.waitForEvent(vel::hls::kEventInputReady));
    // Ten pictures are enough to learn where the pictures start, and stopping there leaves the
    // seeks below to begin in the middle of playback instead of at the end.
    const ReadOutcome opening = readToEnd(probe, 0, [](const ReadOutcome& so) { return so.video.size() >= 10; });
    ASSERT_FALSE(opening.video.empty());
    const int64_t pictureStart = opening.video.front().pts;
    EXPECT_LT(pictureStart, 100);
    // The refused values lie just outside the range: -1 is below the start and 10001 is past the
    // end, while 10000 itself is accepted in the third case.
    EXPECT_EQ(hls_seek(probe.handle(), -1, 0), -1);
    EXPECT_EQ(hls_seek(probe.handle(), 10001, 0), -1);

    int seeks = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        ASSERT_EQ(hls_seek(probe.handle(), c.target, c.accurate), 0);
        ++seeks;
        // The probe's event count is cumulative, so the n-th seek waits for n events. Waiting for
        // one would be satisfied at once from the second case on, and old packets might be read as
        // the new position's.
        ASSERT_TRUE(probe.waitForEvent(vel::hls::kEventSeekDone, seeks));
        EXPECT_EQ(hls_seek_wait(probe.handle()), 0);
        const ReadOutcome after = readToEnd(probe, 0, [](const ReadOutcome& so) { return !so.video.empty(); });
        ASSERT_FALSE(after.video.empty());
        const ReadPacket& first = after.video.front();
        if (c.lands) {
            // For the plain seek to 5000 the key frame is the one at 4 s, so the first picture
            // must be exactly pictureStart + 4000.
            EXPECT_EQ(first.pts, pictureStart + c.keyFrame * 1000);
            EXPECT_EQ(first.key, 1);
        } else {
            // The accurate seek to 5000 starts from the same key frame but must not queue the
            // pictures before the target. The 200 ms window is five pictures at 25 fps, room for
            // the decode-order effect described above.
            EXPECT_GE(first.pts, c.target);
            EXPECT_LT(first.pts, c.target + 200);
        }
        // The read stops at the first picture, so audio may not have arrived yet; an empty list is
        // no failure.
        if (!after.audio.empty() && c.accurate) {
            EXPECT_GE(after.audio.front().pts, first.pts) << "audio before the first picture is dropped";
        }
    }
    const auto results = probe.seekResults();
    // The reported targets are the ones used, not the ones asked for: 10000 comes back as 9000,
    // and a plain seek reports 5000 although it lands on 4 s.
    EXPECT_EQ(results, (std::vector<int64_t>{5000, 5000, 9000, 0}));

    // The accurate seek to 5 s: started, the pictures from the key frame at 4 s that
    // come before 5 s (for the decoder only), then the first picture at or after it.
    const auto progress = probe.accurateSeekProgress();
    // Each entry pairs a stage with a time: 1 for the start, 2 for a picture that only feeds the
    // decoder, 3 for the first one kept. The first case is not accurate, so the list opens with
    // the second.
    ASSERT_GE(progress.size(), 3u);
    EXPECT_EQ(progress.front().first, 1);
    EXPECT_EQ(progress[1], std::make_pair(2, pictureStart + 4000));
    // The later accurate seek to 0 adds entries to the same list, so the walk stops at the first
    // stage other than 2 instead of running to the end.
    size_t i = 1;
    for (; i < progress.size() && progress[i].first == 2; ++i)
        EXPECT_LT(progress[i].second, 5000);
    // The walk begins at index 1, so reaching 20 means at least 19 skipped pictures. Between 4 s
    // and 5 s there are about 25 at 25 fps, a few of which may fall outside through reordering.
    EXPECT_GE(i, 20u);
    ASSERT_LT(i, progress.size());
    EXPECT_EQ(progress[i].first, 3);
    EXPECT_GE(progress[i].second, 5000);
}

TEST_F(RecordedEngineTest, StartPositionIsSoughtOnceTheInputIsReady)
{
    RecordedEngineProbe probe;
    // The start position is 6000 ms, not accurate. It is a multiple of the 2 s key-frame spacing,
    // so even a plain seek has to begin at about 6 s.
    ASSERT_TRUE(probe.open(url(HlsPlaylists::kVod), {}, 6000, false));
    int64_t position = -1;
    int64_t duration = 0;
    ASSERT_TRUE(probe.waitForEvent(vel::hls::kEventSeekDone));
    // Comparing the whole list also proves that the start position caused one seek and no more.
    EXPECT_EQ(probe.seekResults(), std::vector<int64_t>{6000});
    const ReadOutcome after = readToEnd(probe, 0, [](const ReadOutcome& so) { return !so.video.empty(); });
    ASSERT_FALSE(after.video.empty());
    EXPECT_NEAR(static_cast<double>(after.video.front().pts), 6000.0, 100.0);
    EXPECT_EQ(after.video.front().key, 1);
    EXPECT_EQ(hls_pos_get(probe.handle(), &position, &duration), 0);
    EXPECT_NEAR(static_cast<double>(position), 6000.0, 100.0);
}

TEST_F(RecordedEngineTest, AnEarlyEndIsReportedOncePerEndAndAgainAfterASeek)
{
    RecordedEngineProbe probe;
    ASSERT_TRUE(probe.open(url(HlsPlaylists::kShort)));
    ASSERT_TRUE(probe.waitForEvent(vel::hls::kEventInputReady));
    // The playlist promises 20 s, more than its segments hold; that gap is what makes the end an
    // early one.
    EXPECT_EQ(durationOf(probe.handle()), 20000);

    const ReadOutcome first = readToEnd(probe, 30);
    ASSERT_TRUE(first.videoEnded && first.audioEnded);
    EXPECT_EQ(probe.count(vel::hls::kEventEndedEarly), 1);

    // Seeking back makes the same end reachable again. The counter is not reset, so the second
    // pass must bring it to exactly 2, and the equal picture counts show that the replay lost
    // nothing.
    ASSERT_EQ(hls_seek(probe.handle(), 0, 0), 0);
    ASSERT_TRUE(probe.waitForEvent(vel::hls::kEventSeekDone));
    const ReadOutcome second = readToEnd(probe, 30);
    ASSERT_TRUE(second.videoEnded && second.audioEnded);
    EXPECT_EQ(second.video.size(), first.video.size());
    EXPECT_EQ(probe.count(vel::hls::kEventEndedEarly), 2);
}

TEST_F(RecordedEngineTest, AnInputOfUnknownDurationEndsWithoutAnEarlyEnd)
{
    RecordedEngineProbe probe;
    ASSERT_TRUE(probe.open(url("/live.mkv")));
    ASSERT_TRUE(probe.waitForEvent(vel::hls::kEventInputReady));
    // -1 stands for "unknown" here. Without a promised duration there is nothing to measure the
    // end against.
    EXPECT_EQ(durationOf(probe.handle()), -1);
    const ReadOutcome all = readToEnd(probe, 30);
    EXPECT_EQ(all.video.size(), 75u);
    // Read whole: nothing tells that it ended before its time.
    EXPECT_EQ(probe.count(vel::hls::kEventEndedEarly), 0);
    EXPECT_EQ(hls_seek(probe.handle(), 0, 0), -1) << "nothing to seek in without a duration";
}

TEST_F(RecordedEngineTest, BufferingFollowsASlowDownload)
{
    RecordedEngineProbe probe;
    EngineSettings settings;
    // Two different values, so the records tell which kind of buffering is running: a target of
    // 1000 belongs to the first and 2000 to a later one.
    settings.bufferingFirstMs = 1000;
    settings.bufferingMaxMs = 2000;
    ASSERT_TRUE(probe.open(url(std::string("/slow") + HlsPlaylists::kVod), settings));
    ASSERT_TRUE(probe.waitForEvent(vel::hls::kEventInputReady));
    ASSERT_TRUE(probe.waitForBufferingRecord(
        [](const BufferingInfo& r) { return r.buffering == 0 && r.bufferedMs >= 1000; }));

    auto records = probe.bufferingRecords();
    EXPECT_EQ(records.front().buffering, 1);
    EXPECT_TRUE(std::any_of(records.begin(), records.end(),
                            [](const BufferingInfo& r) { return r.buffering == 1 && r.targetMs == 1000; }))
        << "the first buffering waits for the first-buffering time";
    // Nothing is read during the first buffering, so the buffered time can only grow. The loop
    // compares up to and including the record that ends it, and stops there because later records
    // may fall.
    for (size_t i = 1; i < records.size() && records[i - 1].buffering == 1; ++i)
        EXPECT_GE(records[i].bufferedMs, records[i - 1].bufferedMs);

    // Reading faster than the download runs the queues dry: buffering again, for the longer time.
    const auto rebuffering = [&](const ReadOutcome&) {
        const auto now = probe.bufferingRecords();
        return std::any_of(now.begin(), now.end(),
                           [](const BufferingInfo& r) { return r.buffering == 1 && r.targetMs == 2000; });
    };
    readToEnd(probe, 0, rebuffering);
    // Asked again because readToEnd also returns at the end of the streams or at its time limit,
    // without saying which.
    EXPECT_TRUE(rebuffering({}));
}

TEST_F(RecordedEngineTest, AnExpiredAddressStopsTheReadLoop)
{
    RecordedEngineProbe probe;
    ASSERT_TRUE(probe.open(url(HlsPlaylists::kExpired)));
    // Waited for before anything is read: the loop has to stop by itself, not because a reader
    // reached the end of the queues.
    ASSERT_TRUE(RecordedEngineProbe::waitForLog("stop read thread"));
    ASSERT_TRUE(RecordedEngineProbe::waitForLog("hls_fetch_loop exit"));
    EXPECT_EQ(probe.count(vel::hls::kEventEndedEarly), 1);
    const ReadOutcome first = readToEnd(probe, 0, [](const ReadOutcome& so) { return so.video.size() >= 50; });
    EXPECT_EQ(first.video.size(), 50u) << "the first segment still plays";
    // The address expires after the input was opened, so it must not be taken for a failed open
    // and start the series of attempts.
    EXPECT_EQ(RecordedEngineProbe::logLines("avformat_open_input try failed"), 0);
}

TEST_F(RecordedEngineTest, OpenFailuresEndAfterThirteenAttempts)
{
    const struct {
        const char* name;
        std::string url;
    } cases[] = {
        {"closed port", "http://127.0.0.1:1/index.m3u8"},
        {"missing playlist", url("/missing.m3u8")},
        {"local file", "file://" + kelvo::testing::h264AacMp4().string()},
        {"bare local path", kelvo::testing::h264AacMp4().string()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Attempts are counted over the whole log. Without clearing, the second case would see 26
        // lines instead of 13.
        RecordedEngineProbe::clearLog();
        RecordedEngineProbe probe;
        EngineSettings settings;
        settings.reopenTimeoutMs = 2000;
        ASSERT_TRUE(probe.open(c.url, settings));
        ASSERT_TRUE(probe.waitForEvent(vel::hls::kEventOpenFailed));
        EXPECT_LT(probe.lastCode(), 0);
        EXPECT_EQ(RecordedEngineProbe::logLines("avformat_open_input try failed"), 13);
        // Closed before the final counts, so an event sent during the close would be caught too.
        probe.close();
        EXPECT_EQ(probe.count(vel::hls::kEventOpenFailed), 1);
        EXPECT_EQ(probe.count(vel::hls::kEventInputReady), 0);
    }
}

TEST_F(RecordedEngineTest, AddressesLongerThanTheirFieldAreRefused)
{
    const std::string base = "http://127.0.0.1:1/";
    // Pads the address to exactly 4095 characters: the base has 19, so 4076 are added. With the
    // terminating zero that fills 4096 bytes, and one more character no longer fits.
    const std::string fits = base + std::string(4095 - base.size(), 'a');
    const std::string tooLong = fits + "a";
    RecordedEngineProbe refused;
    EXPECT_FALSE(refused.open(tooLong));
    EXPECT_EQ(RecordedEngineProbe::logLines("hls_open refused an address of 4096 characters"), 1);
    RecordedEngineProbe accepted;
    // Checks acceptance alone; the length test comes before any connection, so it does not matter
    // that nothing can be played from there.
    EXPECT_TRUE(accepted.open(fits));
    EXPECT_EQ(hls_open(nullptr, [](void*, int, void*) {}, nullptr, 0, 0, nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(hls_open("http://h/", nullptr, nullptr, 0, 0, nullptr, nullptr, nullptr), nullptr);
}

TEST_F(RecordedEngineTest, AddressesReachTheLogWithoutTheirQuery)
{
    RecordedEngineProbe probe;
    ASSERT_TRUE(probe.open(url(HlsPlaylists::kVod) + "?sign=SECRET-TOKEN"));
    ASSERT_TRUE(probe.waitForEvent(vel::hls::kEventInputReady));
    // Sixty pictures go past the first 2 s group of 50, so addresses used after the opening have a
    // chance to reach the log as well.
    readToEnd(probe, 0, [](const ReadOutcome& so) { return so.video.size() >= 60; });
    // Proves that addresses are logged at all; otherwise the zero below could come from an empty
    // log.
    EXPECT_GT(RecordedEngineProbe::logLines("/index.m3u8"), 0);
    EXPECT_EQ(RecordedEngineProbe::logLines("SECRET-TOKEN"), 0);
}

TEST_F(RecordedEngineTest, ReadingPausesAtTheReadLimitAndGoesOnAsThePlayerTakes)
{
    RecordedEngineProbe probe;
    EngineSettings settings;
    settings.readLimitMs = 2000;
    ASSERT_TRUE(probe.open(url(HlsPlaylists::kVod), settings));
    ASSERT_TRUE(probe.waitForEvent(vel::hls::kEventInputReady));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Waits without reading, so the cache can only grow until it crosses the limit.
    while (hls_cache_duration(probe.handle()) <= 2000 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_GT(hls_cache_duration(probe.handle()), 2000);
    // Nothing is taken: the queues stay at the limit (plus the packet that crossed it).
    for (int i = 0; i < 20; ++i) {
        EXPECT_LT(hls_cache_duration(probe.handle()), 2200);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Taking packets has to set the download going again, and the full count shows that the pause
    // dropped none.
    EXPECT_EQ(readToEnd(probe).video.size(), 250u);
}

TEST_F(RecordedEngineTest, TimestampsStayContinuousAcrossADiscontinuity)
{
    RecordedEngineProbe probe;
    ASSERT_TRUE(probe.open(url(HlsPlaylists::kDiscontinuity)));
    ASSERT_TRUE(probe.waitForEvent(vel::hls::kEventInputReady));
    EXPECT_EQ(durationOf(probe.handle()), 8000);
    const ReadOutcome all = readToEnd(probe);
    ASSERT_EQ(all.video.size(), 200u);
    for (size_t i = 1; i < all.video.size(); ++i)
        ASSERT_GT(all.video[i].dts, all.video[i - 1].dts) << "packet " << i;
    // Picture 199 at 40 ms each is 7960 ms. A clock that restarted at the discontinuity would end
    // far below that.
    EXPECT_NEAR(static_cast<double>(all.video.back().dts), 7960.0, 150.0);
    int64_t position = 0;
    int64_t duration = 0;
    hls_pos_get(probe.handle(), &position, &duration);
    EXPECT_GT(position, 7500) << "the position follows the content to its end, not the clock's restart";
}

TEST_F(RecordedEngineTest, AnInputWithOneKindOfStreamReadsFromThatOne)
{
    {
        RecordedEngineProbe probe;
        ASSERT_TRUE(probe.open(url("/video-only.mp4")));
        ASSERT_TRUE(probe.waitForEvent(vel::hls::kEventInputReady));
        EXPECT_EQ(probe.count(vel::hls::kEventNoAudio), 1);
        EXPECT_EQ(probe.stream(0), nullptr);
        // The condition watches the stream that exists, so the test does not depend on what
        // reading the absent one returns.
        const ReadOutcome all = readToEnd(probe, 0, [](const ReadOutcome& so) { return so.videoEnded; });
        EXPECT_EQ(all.video.size(), 100u);
        int64_t position = 0;
        int64_t duration = 0;
        hls_pos_get(probe.handle(), &position, &duration);
        EXPECT_GE(position, duration - 100) << "the video drives the position without audio";
    }
    {
        RecordedEngineProbe probe;
        ASSERT_TRUE(probe.open(url("/audio-only.m4a")));
        ASSERT_TRUE(probe.waitForEvent(vel::hls::kEventInputReady));
        EXPECT_EQ(probe.count(vel::hls::kEventNoAudio), 0);
        EXPECT_EQ(probe.stream(1), nullptr);
        const ReadOutcome all = readToEnd(probe, 0, [](const ReadOutcome& so) { return so.audioEnded; });
        // 4 × 44100 / 1024 is about 172 frames; the bound leaves a margin for how the encoder
        // starts and ends.
        EXPECT_GT(all.audio.size(), 150u) << "4 s of AAC frames of 1024 samples at 44.1 kHz";
    }
}

TEST_F(RecordedEngineTest, CacheStopsAtTheLastQueuedKeyFrameAndResumes)
{
    RecordedEngineProbe probe;
    ASSERT_TRUE(probe.open(url(HlsPlaylists::kVod)));
    int64_t position = 0;
    EXPECT_EQ(hls_stop_cache(probe.handle(), &position, 0), -1) << "nothing queued before the streams exist";
    ASSERT_TRUE(probe.waitForEvent(vel::hls::kEventInputReady));
    const ReadOutcome before = readToEnd(probe, 0, [](const ReadOutcome& so) { return so.video.size() >= 5; });
    // Wait until more than one picture group is queued, so a key frame lies ahead of the reader.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (hls_cache_duration(probe.handle()) < 3000 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(hls_stop_cache(probe.handle(), &position, 0), 0);
    // Key frames are 2000 ms apart and the first picture is one, so all share its remainder. With
    // a first time of 80, for example, a stop at 4080 also leaves 80.
    EXPECT_EQ(position % 2000, before.video.front().pts % 2000) << "a key frame's time";
    EXPECT_EQ(hls_resume_cache(probe.handle()), 0);
    const ReadOutcome rest = readToEnd(probe);
    // What was read before and after must add up to the whole, so stopping and resuming neither
    // loses nor repeats a picture.
    EXPECT_EQ(before.video.size() + rest.video.size(), 250u);
}

TEST(RecordedEngineEncryption, AesSegmentsPlayThroughTheProtocolWhitelist)
{
    kelvo::testing::TemporaryDirectory served("engine-aes");
    // AES-128 needs a key of exactly 16 bytes.
    kelvo::testing::writeFile(served.path() / "lesson.key", "0123456789abcdef");
    // The first line is the key address ffmpeg writes into the playlist, the second the path it
    // reads the key from. The relative address makes the player fetch the key from the same server
    // as the segments.
    kelvo::testing::writeFile(served.path() / "keyinfo",
                              "lesson.key\n" + (served.path() / "lesson.key").string() + "\n");
    const auto made = kelvo::testing::runProcess(
        {"ffmpeg", "-v", "error", "-nostdin", "-i", kelvo::testing::h264AacMp4().string(), "-c", "copy", "-hls_time",
         "2", "-hls_playlist_type", "vod", "-hls_key_info_file", (served.path() / "keyinfo").string(), "-f", "hls",
         (served.path() / "index.m3u8").string()});
    ASSERT_TRUE(made.ok()) << made.describe();
    NginxServer nginx(served.path());

    RecordedEngineProbe probe;
    ASSERT_TRUE(probe.open(nginx.url("/index.m3u8")));
    ASSERT_TRUE(probe.waitForEvent(vel::hls::kEventInputReady));
    EXPECT_EQ(readToEnd(probe).video.size(), 100u) << "4 s at 25 fps, decrypted";
}

TEST(RecordedEngineTls, PeersAreVerifiedAgainstTheTrustedAuthorities)
{
    HlsPlaylists playlists;
    NginxOptions options;
    options.https = true;
    NginxServer nginx(playlists.root(), options);
    const std::string url = nginx.url(HlsPlaylists::kVod);
    ASSERT_EQ(url.rfind("https://", 0), 0u);
    EngineSettings settings;
    settings.reopenTimeoutMs = 2000;
    {
        RecordedEngineProbe probe;
        ASSERT_TRUE(probe.open(url, settings));
        ASSERT_TRUE(probe.waitForEvent(vel::hls::kEventOpenFailed)) << "the test authority is not the system's";
    }
    // The authority file is a process-wide setting, so it is saved here and put back at the end
    // for the tests that follow.
    const std::string systemAuthorities = vel::ffx::trustedCaFile();
    vel::ffx::setTrustedCaFile(kelvo::testing::TestCertificates::shared().caCertificate.string());
    {
        RecordedEngineProbe probe;
        ASSERT_TRUE(probe.open(url, settings));
        ASSERT_TRUE(probe.waitForEvent(vel::hls::kEventInputReady));
        // Segments are fetched by nested opens, which must verify as well.
        EXPECT_EQ(readToEnd(probe).video.size(), 250u);
    }
    vel::ffx::setTrustedCaFile(systemAuthorities);
}

// Opens the probe on a peer that never answers, with a reopen time-out of 200 ms.
void openOnSilentPeer(RecordedEngineProbe& probe, vel::test::SilentListener& peer)
{
    // These tests do not use the fixture, so the static after-close events are emptied here.
    RecordedEngineProbe::takeEventsAfterClose();
    EngineSettings settings;
    settings.reopenTimeoutMs = 200;
    ASSERT_TRUE(probe.open("http://127.0.0.1:" + std::to_string(peer.port()) + "/index.m3u8", settings));
}

TEST(RecordedEngineTimeouts, OpenAttemptsAreCutAtTheReopenTimeThenAtTheAttemptLimitUntilTheOpenDeadline)
{
    // An open attempt may last 2 s and the whole open 6 s.
    vel::ffx::setIdleLimitForTesting(1000);
    RecordedEngineProbe::clearLog();
    vel::test::SilentListener peer;
    RecordedEngineProbe probe;
    openOnSilentPeer(probe, peer);
    // Three attempts end at the reopen time-out ...
    ASSERT_TRUE(peer.waitForConnections(4)) << RecordedEngineProbe::logText();
    const auto fourthStarted = std::chrono::steady_clock::now();
    EXPECT_EQ(RecordedEngineProbe::logLines("avformat_open_input try failed"), 3);
    // ... the fourth waits for the attempt limit, ten reopen times, so a slow server is heard ...
    ASSERT_TRUE(RecordedEngineProbe::waitForLog("avformat_open_input try failed", 4));
    // Ten times 200 ms is 2 s, so more than 1 s clearly separates this attempt from the first
    // three.
    EXPECT_GT(std::chrono::steady_clock::now() - fourthStarted, std::chrono::milliseconds(1000));
    // ... and a silent one fails the open at its deadline, before the thirteen attempts.
    ASSERT_TRUE(probe.waitForEvent(vel::hls::kEventOpenFailed));
    EXPECT_LT(RecordedEngineProbe::logLines("avformat_open_input try failed"), 13);
    EXPECT_EQ(RecordedEngineProbe::logLines("no more are made"), 1);
    probe.close();
    // Zero takes the shortened limit away again; it would otherwise apply to later tests in the
    // process.
    vel::ffx::setIdleLimitForTesting(0);
}

TEST(RecordedEngineTimeouts, ACloseDuringTheOpenAttemptsReportsNothing)
{
    vel::test::SilentListener peer;
    RecordedEngineProbe probe;
    openOnSilentPeer(probe, peer);
    // The fourth attempt is the long one, so the close arrives while the engine is waiting on the
    // peer and has to interrupt it.
    ASSERT_TRUE(peer.waitForConnections(4));
    probe.close();
    EXPECT_EQ(probe.count(vel::hls::kEventOpenFailed), 0) << "a close during the attempts reports nothing";
    EXPECT_EQ(RecordedEngineProbe::takeEventsAfterClose(), std::vector<int>{vel::hls::kEventFreed});
}

}  // namespace
