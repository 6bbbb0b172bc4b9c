// Shared sources: one input with two camera streams and one audio track, served
// by a local nginx and read once for two recorded-stream engines.
#include "two_cameras.h"
#include "hls_playlists.h"
#include "media_checks.h"
#include "recorded_engine_probe.h"
#include "registry/shared_source_table.h"
#include "shared/shared_source.h"
#include "silent_listener.h"

#include <gtest/gtest.h>
#include <kelvo_testing/files.h>
#include <kelvo_testing/fixtures.h>
#include <kelvo_testing/nginx_server.h>
#include <kelvo_testing/temporary_directory.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using kelvo::testing::NginxOptions;
using kelvo::testing::NginxServer;
using vel::SharedSource;
using vel::SharedSourceTable;
using vel::test::EngineSettings;
using vel::test::ReadPacket;
using vel::test::RecordedEngineProbe;
using vel::test::twoCameras;

// Checks that two engines can play different streams of one input which a shared source opens and
// reads once. Players are attached to a SharedSourceTable by user id and address: the first attach
// creates the source, and later ones join it. The engines are then opened with settings that name
// the source, their stream id and whether they are the master, and the tests drain their packets
// through RecordedEngineProbe. The engines are closed before their players are removed from the
// table, and the source lasts until its last player is removed. Its counters, the engine log and
// the server's request log show what the reader did.
constexpr int64_t kUid = 7;

// Polls a counter of another thread; 90 s at most.
bool eventually(const std::function<bool()>& pred)
{
    // The steady clock keeps the limit right even when the system time is changed during a run.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    while (!pred()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// Packets pile up here over repeated readUntil calls, and a `done` condition may capture the same
// object to stop at a certain count.
struct Outcome {
    std::vector<ReadPacket> video;
    std::vector<ReadPacket> audio;
};

// Reads as the playback threads do until `done` holds.
bool readUntil(RecordedEngineProbe& probe, Outcome& outcome, const std::function<bool(int video, int audio)>& done)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    for (;;) {
        // Stream 1 is video and 0 is audio. A result of 0 means that nothing was ready, and -1
        // that the stream has ended.
        const int video = probe.read(1, outcome.video);
        const int audio = probe.read(0, outcome.audio);
        // Asked after both reads, so a condition that counts packets already sees those of this
        // round.
        if (done(video, audio))
            return true;
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        if (video == 0 && audio == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

void expectInOrder(const std::vector<ReadPacket>& packets)
{
    // Sequence numbers must start at 0 and match the index, so a gap or a repeat fails at its
    // place; dts is compared from the second packet on.
    for (size_t i = 0; i < packets.size(); ++i) {
        EXPECT_EQ(packets[i].sequence, static_cast<int32_t>(i));
        if (i > 0) {
            EXPECT_GT(packets[i].dts, packets[i - 1].dts) << "packet " << i;
        }
    }
}

class SharedSourceTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        root_ = new kelvo::testing::TemporaryDirectory("engine-shared");
        std::filesystem::create_directories(root_->path() / "media");
        // The input gets a folder of its own below the root, so the request log beside it is not
        // among the served files.
        std::filesystem::copy_file(twoCameras(), root_->path() / "media" / "two-cameras.ts");
        NginxOptions options;
        // Requests for the input are logged on their own, to count the opens.
        options.extraServerConfig = "    location /counted/ { alias " + (root_->path() / "media").string() +
                                    "/; access_log " + (root_->path() / "counted.log").string() + "; }";
        nginx_ = new NginxServer(root_->path() / "media", options);
    }
    static void TearDownTestSuite()
    {
        // The server is stopped before the directory that holds its files and its log is removed.
        delete nginx_;
        delete root_;
    }
    // The log is common to all probes, so it is emptied before each test for the line counts to
    // belong to that test alone.
    void SetUp() override { RecordedEngineProbe::clearLog(); }

    static std::string url() { return nginx_->url("/counted/two-cameras.ts"); }
    static int countedRequests()
    {
        const auto log = root_->path() / "counted.log";
        // Before the log exists no request has been counted, so a missing file means 0 and not an
        // error.
        if (!std::filesystem::exists(log))
            return 0;
        std::istringstream lines(kelvo::testing::readFile(log));
        int count = 0;
        for (std::string line; std::getline(lines, line);)
            count += line.find("two-cameras.ts") != std::string::npos ? 1 : 0;
        return count;
    }

    // Builds the settings of an engine that reads through `source`. The source must stay attached
    // in the table for as long as the engine is open.
    static EngineSettings sink(SharedSource* source, int32_t streamId, bool master, int64_t readLimitMs = 0)
    {
        EngineSettings settings;
        settings.sharedSource = source;
        settings.sharedStreamId = streamId;
        settings.sharedMaster = master ? 1 : 0;
        settings.readLimitMs = readLimitMs;
        return settings;
    }

    static kelvo::testing::TemporaryDirectory* root_;
    static NginxServer* nginx_;
};

kelvo::testing::TemporaryDirectory* SharedSourceTest::root_ = nullptr;
NginxServer* SharedSourceTest::nginx_ = nullptr;

TEST_F(SharedSourceTest, EachSinkGetsItsOwnCameraAndTheMasterTheAudioFromOneOpen)
{
    const std::string input = twoCameras().string();
    // Counted from the local file and not through the server, so these reads do not add to the
    // request log.
    const size_t firstCamera = vel::test::packetDts(input, "v:0").size();
    const size_t secondCamera = vel::test::packetDts(input, "v:1").size();
    const size_t audioPackets = vel::test::packetDts(input, "a:0").size();
    ASSERT_EQ(firstCamera, 100u);
    ASSERT_EQ(secondCamera, 40u);
    // What one engine fetches opening and reading the input alone (probing reads its end too).
    int requestsBefore = countedRequests();
    {
        RecordedEngineProbe alone;
        ASSERT_TRUE(alone.open(url()));
        Outcome all;
        ASSERT_TRUE(readUntil(alone, all, [](int video, int audio) { return video == -1 && audio == -1; }));
    }
    // A request reaches the log only once it is over, so the count is polled before the cost of a
    // lone engine is taken as the baseline.
    ASSERT_TRUE(eventually([&] { return countedRequests() > requestsBefore; }));
    const int requestsAlone = countedRequests() - requestsBefore;
    requestsBefore = countedRequests();
    // The lone engine has written to the log too; its lines would spoil the counts at the end of
    // the test.
    RecordedEngineProbe::clearLog();

    SharedSourceTable table;
    RecordedEngineProbe master;
    RecordedEngineProbe second;
    const auto first = table.attach(kUid, url().c_str(), &master, 0);
    ASSERT_NE(first.source, nullptr);
    EXPECT_TRUE(first.created);
    // Whoever created the source becomes the master, so `created` is passed straight on as that
    // flag.
    ASSERT_TRUE(master.open(url(), sink(first.source, 0, first.created)));
    ASSERT_TRUE(master.waitForEvent(vel::hls::kEventInputReady));

    // One sink: the reading thread sleeps while the master's engine keeps asking for packets.
    const int64_t takesBefore = first.source->stats().takes;
    // Thirty more takes show that the master's engine kept asking for a while. Over that time the
    // reading thread may have made three passes at most.
    ASSERT_TRUE(eventually([&] { return first.source->stats().takes >= takesBefore + 30; }));
    const SharedSource::Stats alone = first.source->stats();
    EXPECT_TRUE(alone.reading);
    // Nothing is read for a single sink: packets read now would be missing for the second camera
    // when it joins.
    EXPECT_EQ(alone.packetsRead, 0);
    EXPECT_LE(alone.passes, 3) << "the reading thread must wait, not spin, for a second sink";

    const auto other = table.attach(kUid, url().c_str(), &second, 1);
    EXPECT_EQ(other.source, first.source);
    EXPECT_FALSE(other.created);
    ASSERT_TRUE(second.open(url(), sink(other.source, 1, other.created)));
    ASSERT_TRUE(second.waitForEvent(vel::hls::kEventInputReady));
    EXPECT_EQ(master.mediaInfo().width, 160);
    EXPECT_EQ(second.mediaInfo().width, 320);
    EXPECT_EQ(master.count(vel::hls::kEventNoAudio), 0);
    EXPECT_EQ(second.count(vel::hls::kEventNoAudio), 1);

    Outcome mine;
    // The two streams may end in different rounds, so each end is remembered until both have been
    // seen.
    bool videoEnded = false;
    bool audioEnded = false;
    ASSERT_TRUE(readUntil(master, mine, [&](int video, int audio) {
        videoEnded = videoEnded || video == -1;
        audioEnded = audioEnded || audio == -1;
        return videoEnded && audioEnded;
    }));
    Outcome theirs;
    // Waits for the video alone, as this engine has no audio stream whose end could be reported.
    ASSERT_TRUE(readUntil(second, theirs, [](int video, int) { return video == -1; }));

    EXPECT_EQ(mine.video.size(), firstCamera);
    EXPECT_EQ(mine.audio.size(), audioPackets);
    EXPECT_EQ(theirs.video.size(), secondCamera);
    EXPECT_TRUE(theirs.audio.empty());
    EXPECT_EQ(second.stream(0), nullptr) << "only the master plays the audio";
    expectInOrder(mine.video);
    expectInOrder(mine.audio);
    expectInOrder(theirs.video);
    EXPECT_EQ(first.source->stats().opens, 1);
    EXPECT_LE(first.source->stats().largestQueue, vel::SharedPacketQueue::kRoom + 1);

    master.close();
    second.close();
    // The second player goes first: the master still holds the source, so the entry stays and its
    // counters can be read. After the master's removal `first.source` must not be used any more.
    table.remove(kUid, &second);
    EXPECT_EQ(table.size(), 1u);
    EXPECT_FALSE(first.source->stats().reading);
    table.remove(kUid, &master);
    EXPECT_EQ(table.size(), 0u);
    // Two engines but a single line of each kind: one reading thread, one close and one open
    // served both.
    EXPECT_EQ(RecordedEngineProbe::logLines("process thread exit"), 1);
    EXPECT_EQ(RecordedEngineProbe::logLines("close shared source for"), 1);
    EXPECT_EQ(RecordedEngineProbe::logLines("open shared input"), 1);
    // nginx logs a request once it is over; every connection is closed by now.
    ASSERT_TRUE(eventually([&] { return countedRequests() >= requestsBefore + requestsAlone; }));
    // The wait above accepts more requests than expected, so this exact comparison is what catches
    // a second fetch of the input.
    EXPECT_EQ(countedRequests(), requestsBefore + requestsAlone) << "the input is fetched once for both sinks";
}

TEST_F(SharedSourceTest, FullQueuesHoldTheReaderAndADetachEndsItsReading)
{
    SharedSourceTable table;
    RecordedEngineProbe master;
    RecordedEngineProbe second;
    const auto first = table.attach(kUid, url().c_str(), &master, 0);
    const auto other = table.attach(kUid, url().c_str(), &second, 1);
    ASSERT_NE(first.source, nullptr);
    // Engines that keep only half a second ahead stop draining the source.
    ASSERT_TRUE(master.open(url(), sink(first.source, 0, true, 500)));
    ASSERT_TRUE(second.open(url(), sink(other.source, 1, false, 500)));
    ASSERT_TRUE(master.waitForEvent(vel::hls::kEventInputReady));
    ASSERT_TRUE(second.waitForEvent(vel::hls::kEventInputReady));

    // A counted wait for room proves that the reader met a full queue, which is the state in which
    // the detach has to work.
    ASSERT_TRUE(eventually([&] { return first.source->stats().roomWaits >= 1; }));
    const SharedSource::Stats held = first.source->stats();
    EXPECT_LE(held.largestQueue, vel::SharedPacketQueue::kRoom + 1);
    EXPECT_TRUE(held.reading);

    // The second player goes while the reader waits for room: its reading ends
    // and the master gets nothing more from the source.
    second.close();
    table.remove(kUid, &second);
    // Taken once the removal has returned. The reading is over by then, so packetsRead must keep
    // this value to the end of the test.
    const SharedSource::Stats after = first.source->stats();
    EXPECT_FALSE(after.reading);
    EXPECT_EQ(first.source->sinkCount(), 1u);
    EXPECT_EQ(RecordedEngineProbe::logLines("stop finish"), 1);
    Outcome mine;
    // The master can still play what it had received before the detach, but with the reading ended
    // it cannot get all 100 packets of its camera.
    ASSERT_TRUE(readUntil(master, mine, [&](int, int) { return mine.video.size() >= 5; }));
    EXPECT_LT(mine.video.size(), 100u);
    EXPECT_EQ(first.source->stats().packetsRead, after.packetsRead);

    master.close();
    table.remove(kUid, &master);
    EXPECT_EQ(table.size(), 0u);
    EXPECT_EQ(RecordedEngineProbe::logLines("process thread exit"), 1);
}

TEST_F(SharedSourceTest, TheMastersSeekMovesTheSourceForEverySink)
{
    SharedSourceTable table;
    RecordedEngineProbe master;
    RecordedEngineProbe second;
    const auto first = table.attach(kUid, url().c_str(), &master, 0);
    const auto other = table.attach(kUid, url().c_str(), &second, 1);
    ASSERT_TRUE(master.open(url(), sink(first.source, 0, true)));
    ASSERT_TRUE(second.open(url(), sink(other.source, 1, false)));
    Outcome before;
    // Both sinks play a little first, so the seek meets a running source with packets already
    // handed out.
    ASSERT_TRUE(readUntil(master, before, [&](int, int) { return before.video.size() >= 10; }));
    Outcome theirs;
    ASSERT_TRUE(readUntil(second, theirs, [&](int, int) { return theirs.video.size() >= 5; }));

    // The return value only says that the seek was accepted; its completion comes as an event.
    ASSERT_EQ(hls_seek(master.handle(), 2000, 0), 0);
    ASSERT_TRUE(master.waitForEvent(vel::hls::kEventSeekDone));
    EXPECT_EQ(master.seekResults(), std::vector<int64_t>{2000});
    Outcome after;
    ASSERT_TRUE(readUntil(master, after, [&](int, int) { return !after.video.empty(); }));
    // Decoding can only start afresh at a key frame, so the first packet after the seek has to be
    // one.
    EXPECT_EQ(after.video.front().key, 1);
    // Key frames are a second apart, so the landing may be off by 1000 either way, with 100 to
    // spare: 2000 - 1100 = 900 and 2000 + 1100 = 3100.
    EXPECT_GE(after.video.front().pts, 900);
    // The transport stream's seek may land on the next key frame (a second on).
    EXPECT_LE(after.video.front().pts, 3100);

    // The other sink did not seek itself: after what it had queued it gets the
    // source's packets from the new place on.
    const auto steppedBack = [&](int, int) {
        // `theirs` still holds the packets from before the seek, so the seam shows as a drop in
        // pts, for example 3400 followed by 2000.
        for (size_t i = 1; i < theirs.video.size(); ++i) {
            if (theirs.video[i].pts < theirs.video[i - 1].pts)
                return true;
        }
        return false;
    };
    ASSERT_TRUE(readUntil(second, theirs, steppedBack));
    // The seek moves within the input that is already open; a reopen would have raised this count
    // to 2.
    EXPECT_EQ(first.source->stats().opens, 1);

    master.close();
    second.close();
    table.remove(kUid, &master);
    table.remove(kUid, &second);
    EXPECT_EQ(table.size(), 0u);
}

TEST(SharedSourceClose, ClosingTheEnginesWhileTheSourceHangsInItsOpenEndsAtOnce)
{
    RecordedEngineProbe::clearLog();
    vel::test::SilentListener silent;
    const std::string url = "http://127.0.0.1:" + std::to_string(silent.port()) + "/two-cameras.ts";
    SharedSourceTable table;
    RecordedEngineProbe master;
    RecordedEngineProbe second;
    const auto first = table.attach(kUid, url.c_str(), &master, 0);
    EXPECT_EQ(table.attach(kUid, url.c_str(), &second, 1).source, first.source);
    EngineSettings settings;
    settings.reopenTimeoutMs = 0;  // no time limit: only the close can end the attempt
    settings.sharedSource = first.source;
    settings.sharedStreamId = 0;
    settings.sharedMaster = 1;
    ASSERT_TRUE(master.open(url, settings));
    settings.sharedStreamId = 1;
    settings.sharedMaster = 0;
    ASSERT_TRUE(second.open(url, settings));
    // Closing before the connection is there would not test a hanging open, so the test waits
    // until the source has reached the listener.
    ASSERT_TRUE(silent.waitForConnections(1));

    // The source's open listens to the master engine's abort.
    master.close();
    second.close();
    // An open that is cut off by a close is no failure, so neither engine may report one.
    EXPECT_EQ(master.count(vel::hls::kEventOpenFailed), 0);
    EXPECT_EQ(second.count(vel::hls::kEventOpenFailed), 0);
    // Only completed opens are counted: the connection was made, yet the number stays 0.
    EXPECT_EQ(first.source->stats().opens, 0);
    table.remove(kUid, &master);
    table.remove(kUid, &second);
    EXPECT_EQ(table.size(), 0u);
}

TEST(SharedSourceExpiry, AnExpiredAddressStopsTheSinksThatReadThroughTheSource)
{
    RecordedEngineProbe::clearLog();
    vel::test::HlsPlaylists playlists;
    NginxServer nginx(playlists.root());
    const std::string url = nginx.url(vel::test::HlsPlaylists::kExpired);
    SharedSourceTable table;
    RecordedEngineProbe master;
    RecordedEngineProbe absent;  // its stream id names no stream of the input
    const auto first = table.attach(kUid, url.c_str(), &master, 0);
    // Attached although its stream does not exist, because the source reads nothing while it has a
    // single sink.
    table.attach(kUid, url.c_str(), &absent, 1);
    EngineSettings settings;
    settings.sharedSource = first.source;
    settings.sharedStreamId = 0;
    settings.sharedMaster = 1;
    ASSERT_TRUE(master.open(url, settings));
    settings.sharedStreamId = 1;
    settings.sharedMaster = 0;
    ASSERT_TRUE(absent.open(url, settings));
    ASSERT_TRUE(absent.waitForEvent(vel::hls::kEventProbeFailed)) << RecordedEngineProbe::logText();

    // The first segment still plays; the 403 of the next one ends the master's reading.
    ASSERT_TRUE(RecordedEngineProbe::waitForLog("stop read thread")) << RecordedEngineProbe::logText();
    EXPECT_EQ(master.count(vel::hls::kEventEndedEarly), 1);
    Outcome mine;
    // The packets of the first segment stay readable after the reading thread has stopped, so the
    // error does not cost the viewer what was already fetched.
    ASSERT_TRUE(readUntil(master, mine, [&](int, int) { return mine.video.size() >= 50; }));
    EXPECT_EQ(mine.video.size(), 50u);

    master.close();
    absent.close();
    table.remove(kUid, &master);
    table.remove(kUid, &absent);
    EXPECT_EQ(table.size(), 0u);
}

TEST(SharedSourceTable, StreamIdsOutsideTheQueuesOrTakenAreRefusedAndStillReleased)
{
    RecordedEngineProbe::clearLog();
    RecordedEngineProbe logging;  // collects the engine log
    SharedSourceTable table;
    // Only the addresses matter: they tell the players apart in the table, and the values are not
    // used.
    int players[5];
    const struct {
        int32_t streamId;
        size_t sinksAfter;
    } cases[] = {{3, 1}, {-1, 1}, {10, 1}, {3, 1}, {9, 2}};
    SharedSource* source = nullptr;
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].streamId);
        const auto attached = table.attach(kUid, "http://127.0.0.1:1/x.ts", &players[i], cases[i].streamId);
        ASSERT_NE(attached.source, nullptr);
        EXPECT_EQ(attached.created, i == 0);
        source = attached.source;
        EXPECT_EQ(source->sinkCount(), cases[i].sinksAfter);
    }
    EXPECT_EQ(RecordedEngineProbe::logLines("add sink failed"), 3);
    // A null address gives no source and leaves no entry behind, or the table could not be empty
    // at the end.
    EXPECT_EQ(table.attach(kUid + 1, nullptr, &players[0], 0).source, nullptr);

    // Every attached player holds the source, refused ones too, until it is removed.
    for (size_t i = 0; i + 1 < std::size(cases); ++i) {
        table.remove(kUid, &players[i]);
        EXPECT_EQ(table.size(), 1u);
    }
    // The last player's removal is the one that drops the entry.
    table.remove(kUid, &players[4]);
    EXPECT_EQ(table.size(), 0u);
}

}  // namespace
