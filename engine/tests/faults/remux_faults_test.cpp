// The remux through the exports against a misbehaving server: a stalled input
// fails in bounded time, a cancel or close returns at once whatever the input
// does, a copy that lost media is a failure whose file is removed, and a
// damaged packet is skipped.
#include "faults/fault_media_suite.h"
#include "recorded_player/recorded_player_fixture.h"
#include "remux_events.h"
#include "velplayer_api.h"

#include <gtest/gtest.h>
#include <kelvo_testing/files.h>
#include <kelvo_testing/media_probe.h>
#include <kelvo_testing/temporary_directory.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace vel::test {
namespace {

using namespace std::chrono_literals;
using kelvo::testing::Fault;
using kelvo::testing::FaultRule;

// Reads give up after this long without data (the engine's 10 s, shortened;
// still long enough that a loaded machine's pauses are not taken for a stall).
constexpr uint32_t kIdleLimitMs = 3000;
// A cancel or close returns within a second; a loaded machine gets more.
constexpr auto kPromptly = 5s;

// Runs the call once and gives its length on the steady clock, which a change of the system time
// can't bend. The cast cuts to whole milliseconds, so 1.9 ms counts as 1.
template <typename Call>
std::chrono::milliseconds timed(Call call)
{
    const auto start = std::chrono::steady_clock::now();
    call();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
}

// GoogleTest builds a new object of this class for each test, so dir_ starts empty per test. The
// cases inside one test share it and reuse file names, which makes a file left by one case visible
// to the next. The idle limit is set once for the whole suite.
class RemuxFaults : public FaultMediaSuite {
protected:
    static void SetUpTestSuite() { setUpMedia(kIdleLimitMs); }

    // Builds the path without creating the file, so a file found there later came from a remux.
    std::string out(const std::string& name) const { return (dir_.path() / name).string(); }

    // Runs a remux on the caller's thread (no callback); its result.
    static int32_t remuxHere(const std::string& input, const std::string& output, int64_t endMs = 0)
    {
        RemuxJob job(ZU_ROVAR_Transcode_create());
        // Without a callback the return value is the outcome itself: 0 for a finished copy, -1 for
        // a failed one. With start and end both 0 the copy covers the whole input; the tests below
        // expect about 10 s from it.
        return ZU_ROVAR_Trancode_startRemux(job.get(), input.c_str(), 0, endMs, nullptr, 0, output.c_str(), nullptr, 0);
    }
    // Runs a remux on its own thread to its outcome.
    static int64_t remuxAsync(const std::string& input, const std::string& output)
    {
        RemuxJob job(ZU_ROVAR_Transcode_create());
        RemuxEvents outcome;
        // With a callback, 0 means just that the copy was started; how it went arrives later as an
        // event, which waitForOutcome() collects. This is EXPECT rather than ASSERT because ASSERT
        // returns without a value and doesn't compile in a function that returns one.
        EXPECT_EQ(ZU_ROVAR_Trancode_startRemux(job.get(), input.c_str(), 0, 0, nullptr, 0, output.c_str(),
                                               &RemuxEvents::callback, outcome.user()),
                  0);
        return outcome.waitForOutcome();
    }

    kelvo::testing::TemporaryDirectory dir_{"engine-remux-faults"};
};

TEST_F(RemuxFaults, ACopyOfAStalledInputFailsInBoundedTime)
{
    // `path` is what misbehaves and `input` is what the remux opens. They differ for the segment
    // rows: the playlist is served normally and the trouble starts when the copy reaches segment
    // 2.
    const struct {
        const char* name;
        std::string path;
        std::string input;
        FaultRule rule;
    } cases[] = {
        {"a segment stalls mid-body", FaultMedia::segment(2), FaultMedia::kVod,
         FaultRule::after(Fault::kStallAfter, 30000)},
        {"a segment hangs after its headers", FaultMedia::segment(2), FaultMedia::kVod,
         FaultRule::of(Fault::kHangAfterHeaders)},
        {"the playlist never answers", FaultMedia::kVod, FaultMedia::kVod, FaultRule::of(Fault::kNeverAnswer)},
        {"a file stalls mid-body", FaultMedia::kLesson, FaultMedia::kLesson,
         FaultRule::after(Fault::kStallAfter, 200000)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server().setRule(c.path, c.rule);
        const std::string output = out("stalled.mp4");
        // Without a callback the caller's thread runs the copy: it must come back.
        EXPECT_EQ(remuxHere(url(c.input), output), -1);
        EXPECT_FALSE(std::filesystem::exists(output)) << "the partial copy is removed";
        // An empty rule puts the path back to normal, so the next case meets its own fault alone.
        server().setRule(c.path, {});
    }
}

TEST_F(RemuxFaults, ACancelOrCloseReturnsPromptlyWhateverTheInputDoes)
{
    // The text is the head of the playlist and the rule keeps adding the same two lines, so a
    // reader waiting for its end gets data all the time. The read limit, which needs a pause in
    // the data, doesn't help here: the stop itself must break the loop.
    server().setText("/endless.m3u8", "#EXTM3U\n#EXT-X-TARGETDURATION:2\n");
    server().setRule("/endless.m3u8", FaultRule::endless("#EXTINF:2,\nindex0.ts\n"));
    server().setRule("/silent.m3u8", FaultRule::of(Fault::kNeverAnswer));
    // These rules stay in place for the whole test, since both ways of stopping are tried on the
    // same three inputs.
    server().setRule(FaultMedia::segment(1), FaultRule::after(Fault::kStallAfter, 30000));
    const struct {
        const char* name;
        std::string input;
    } inputs[] = {
        {"a playlist without end", "/endless.m3u8"},
        {"a server that never answers", "/silent.m3u8"},
        {"a segment that stalls", FaultMedia::kVod},
    };
    const struct {
        const char* name;
        // Takes the owner by reference: the closing way empties it with reset(), so nothing is
        // left to close when `job` leaves its scope. After stopRemux the owner still holds the job
        // and closes it there.
        std::function<void(RemuxJob&)> stop;
    } ways[] = {
        {"stopRemux", [](RemuxJob& job) { EXPECT_EQ(ZU_ROVAR_Transcode_stopRemux(job.get()), 0); }},
        {"Transcode_close", [](RemuxJob& job) { job.reset(); }},
    };
    for (const auto& input : inputs) {
        for (const auto& way : ways) {
            SCOPED_TRACE(std::string(input.name) + ", " + way.name);
            RemuxJob job(ZU_ROVAR_Transcode_create());
            RemuxEvents outcome;
            const std::string output = out("cancelled.mp4");
            ASSERT_EQ(ZU_ROVAR_Trancode_startRemux(job.get(), url(input.input).c_str(), 0, 0, nullptr, 0,
                                                   output.c_str(), &RemuxEvents::callback, outcome.user()),
                      0);
            // Busy with the input.
            std::this_thread::sleep_for(300ms);
            // Only the stop is timed, not the 300 ms before it.
            const auto took = timed([&] { way.stop(job); });
            EXPECT_LT(took, kPromptly) << took.count() << " ms";
            // Checked directly after the stop, with no waiting: the partial file has to be gone by
            // the time the call returns.
            EXPECT_FALSE(std::filesystem::exists(output)) << "a cancelled copy is not a lesson";
            // Events from before the stop are allowed, so the test compares with a snapshot rather
            // than with none. The pause that follows gives a late event time to show up as a
            // difference.
            const auto atStop = outcome.events();
            std::this_thread::sleep_for(300ms);
            EXPECT_EQ(outcome.events(), atStop) << "nothing is reported after the stop returned";
        }
    }
}

TEST_F(RemuxFaults, ACopyThatLostMediaFailsAndItsFileIsRemoved)
{
    const auto [from, to] = media().lessonChunkOffsets();
    // The + 1 steps over the leading slash of the URL path. With it, the right side would be an
    // absolute path and operator/ would drop root().
    const int64_t lessonBytes = static_cast<int64_t>(std::filesystem::file_size(media().root() / (FaultMedia::kLesson + 1)));
    // Halfway through what follows the first 16 bytes of the range; the damage runs from there to
    // its end. With from = 1000 and to = 1416, middle is 1000 + 16 + 200 = 1216 and 200 bytes are
    // damaged, while the first half stays readable.
    const int64_t middle = from + 16 + (to - from - 16) / 2;
    // `done` decides both checks below: the result (0 or -1) and whether the file exists. For the
    // file cut at 40 %, the size is multiplied before the division, because 4 / 10 alone is 0 in
    // integers.
    const struct {
        const char* name;
        std::string path;
        std::string input;
        FaultRule rule;
        bool done;
    } cases[] = {
        {"nothing wrong", FaultMedia::segment(2), FaultMedia::kVod, {}, true},
        {"404 on the middle segment", FaultMedia::segment(2), FaultMedia::kVod, FaultRule::withStatus(404), false},
        {"500 on the last segment", FaultMedia::segment(4), FaultMedia::kVod, FaultRule::withStatus(500), false},
        {"an HTML page for a segment", FaultMedia::segment(1), FaultMedia::kVod, FaultRule::of(Fault::kHtml), false},
        {"a file cut at 40 %", FaultMedia::kLesson, FaultMedia::kLesson,
         FaultRule::after(Fault::kTruncate, lessonBytes * 4 / 10), false},
        {"a file whose index is damaged", FaultMedia::kLesson, FaultMedia::kLesson,
         FaultRule::corrupt(middle, to - middle), false},
        {"a recording whose playlist has no end mark yet", "/vod-open.m3u8", "/vod-open.m3u8", {}, true},
    };
    // The final `false` leaves out the end mark. The copy is still expected to succeed: it takes
    // the listed segments as the whole recording instead of waiting for more.
    server().setText("/vod-open.m3u8", FaultMedia::playlist(std::vector<std::string>(FaultMedia::kSegments, "2.000000"),
                                                            "#EXT-X-PLAYLIST-TYPE:EVENT\n", false));
    for (const auto& c : cases) {
        for (const bool async : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (async ? ", with a callback" : ", on the caller's thread"));
            server().setRule(c.path, c.rule);
            // Two names keep the two ways of running apart. The first case leaves a finished file
            // under both, so the 404 case after it also requires that an older file of that name
            // is gone after a failure.
            const std::string output = out(async ? "async.mp4" : "sync.mp4");
            // The outcome comes from the return value on one side and from the event on the other;
            // both must use the same 0 and -1.
            const int64_t result = async ? remuxAsync(url(c.input), output) : remuxHere(url(c.input), output);
            EXPECT_EQ(result, c.done ? 0 : -1);
            EXPECT_EQ(std::filesystem::exists(output), c.done);
            // Needed between cases: a 404 left on segment 2 would make the next row fail for the
            // wrong reason.
            server().setRule(c.path, {});
        }
    }
}

TEST_F(RemuxFaults, ADamagedAudioPacketIsSkipped)
{
    const std::string segment = kelvo::testing::readFile(media().root() / "index1.ts");
    // The first ADTS header of the segment's audio: sync word, AAC LC at 44.1 kHz, two channels.
    size_t adts = std::string::npos;
    // Written as i + 7 < size() because size() - 7 would wrap to a huge number for a segment under
    // 7 bytes.
    for (size_t i = 0; i + 7 < segment.size(); ++i) {
        // char may be signed, and then 0xFF would read as -1 and match nothing.
        const auto byte = [&](size_t at) { return static_cast<uint8_t>(segment[i + at]); };
        // 0xF1 ends the sync word and says MPEG-4 without a checksum. 0x50 is 01 0100 0 0: profile
        // LC, rate index 4 (44.1 kHz), a private bit and the top bit of the channel count. The
        // upper two bits of the next byte, 10, complete that count to 2.
        if (byte(0) == 0xFF && byte(1) == 0xF1 && byte(2) == 0x50 && (byte(3) & 0xC0) == 0x80) {
            adts = i;
            break;
        }
    }
    // Must stop the test here: npos cast to int64_t is -1, so the rule below would damage the
    // segment from offset 0.
    ASSERT_NE(adts, std::string::npos);
    // Damages bytes 1 to 5 of the 7-byte header, which breaks the sync word but leaves the packets
    // around it intact.
    server().setRule(FaultMedia::segment(1), FaultRule::corrupt(static_cast<int64_t>(adts) + 1, 5));
    const std::string output = out("damaged-audio.mp4");
    EXPECT_EQ(remuxHere(url(FaultMedia::kVod), output), 0);
    ASSERT_TRUE(std::filesystem::exists(output));
    const auto copy = kelvo::testing::probeMedia(output);
    ASSERT_NE(copy.video(), nullptr);
    ASSERT_NE(copy.audio(), nullptr);
    // One AAC frame is 1024 samples, about 23 ms at 44.1 kHz, so the 0.2 s margin covers its loss
    // but not that of a 2 s segment.
    EXPECT_NEAR(copy.durationSeconds, 10.0, 0.2) << "the whole lesson, less one audio frame";
}

// The segment's transport packets with the error indicator set on every
// `every`-th one from `first` on: the demuxer marks what they carry corrupt.
std::string withTransportErrors(std::string segment, size_t first, size_t every)
{
    constexpr size_t kTransportPacket = 188;
    // The indicator is the top bit of a packet's second byte, hence the + 1. first = 40 starts at
    // 40 * 188 + 1 = 7521; with every = 1000000 the next step is 188 million bytes on, past the
    // end, so a single packet is marked. The string is taken by value, so the caller's segment
    // stays as it was.
    for (size_t i = first * kTransportPacket + 1; i < segment.size(); i += every * kTransportPacket)
        segment[i] = static_cast<char>(static_cast<uint8_t>(segment[i]) | 0x80);
    return segment;
}

TEST_F(RemuxFaults, ADamagedInputFailsAndItsFileIsRemoved)
{
    const std::string middleSegment = kelvo::testing::readFile(media().root() / "index2.ts");
    // Written under the server's root with names of their own, so index2.ts keeps its content for
    // the other tests.
    kelvo::testing::writeFile(media().root() / "errors2.ts", withTransportErrors(middleSegment, 0, 1));
    kelvo::testing::writeFile(media().root() / "one-error2.ts", withTransportErrors(middleSegment, 40, 1000000));
    const std::string vod = FaultMedia::playlist(std::vector<std::string>(FaultMedia::kSegments, "2.000000"), "", true);
    const auto withSegment = [&vod](const std::string& name) {
        std::string text = vod;
        // 9 is the length of "index2.ts". If the playlist didn't hold that name, find() would give
        // npos and replace() would throw.
        text.replace(text.find("index2.ts"), 9, name);
        return text;
    };
    server().setText("/errors.m3u8", withSegment("errors2.ts"));
    server().setText("/one-error.m3u8", withSegment("one-error2.ts"));
    // A byte offset into the file. The duration there is a big-endian 32-bit number, 512 =
    // 0x00000200; damaging its third byte turns it into 0x0000FD00 = 64768.
    const int64_t sampleDuration = media().lessonSampleDuration();
    const struct {
        const char* name;
        std::string input;
        FaultRule rule;
        bool done;
    } cases[] = {
        // 512 ticks a picture become 64768: time stamps run far past the announced 12 s.
        {"a file whose picture durations are damaged", FaultMedia::kLesson, FaultRule::corrupt(sampleDuration + 2, 1),
         false},
        {"a segment whose every transport packet is marked in error", "/errors.m3u8", {}, false},
        {"one transport packet marked in error", "/one-error.m3u8", {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server().setRule(c.input, c.rule);
        const std::string output = out("damaged.mp4");
        EXPECT_EQ(remuxHere(url(c.input), output), c.done ? 0 : -1);
        EXPECT_EQ(std::filesystem::exists(output), c.done);
        if (c.done) {
            EXPECT_NEAR(kelvo::testing::probeMedia(output).durationSeconds, 10.0, 0.2);
        }
        server().setRule(c.input, {});
    }
}

// Stops or closes its job from inside the job's own callback, on the first
// event of its trigger kind, and notes what comes after.
struct SelfStoppingHost {
    static void callback(int64_t kind, int64_t value, int64_t user)
    {
        // The exports hand `user` back as a plain integer, so the host's address travels through
        // it. The host must therefore outlive the worker.
        auto* self = reinterpret_cast<SelfStoppingHost*>(user);
        // An event after the stop or close has returned is counted here and goes no further, so
        // the job isn't touched again once it may be gone.
        if (self->acted) {
            ++self->after;
            return;
        }
        self->events.emplace_back(kind, value);
        if (kind != self->trigger)
            return;
        if (self->close)
            ZU_ROVAR_Transcode_close(self->job);
        else
            ZU_ROVAR_Transcode_stopRemux(self->job);
        // Set after the call has returned. The test's thread polls this flag and goes on to close
        // the job or look at the file, which must not happen while the stop is still running.
        self->acted = true;
    }
    Transcode* job = nullptr;
    // This and `close` have no default: both are set before the remux starts, since the callback
    // may run at once.
    int64_t trigger;
    bool close;
    std::atomic<bool> acted{false};
    std::atomic<int> after{0};
    std::vector<std::pair<int64_t, int64_t>> events;  // the worker's thread only
};

TEST_F(RemuxFaults, StoppingOrClosingFromItsOwnCallbackIsSafe)
{
    const struct {
        const char* name;
        int64_t trigger;
        bool close;
    } cases[] = {
        {"stopRemux on the first progress", 1, false},
        {"Transcode_close on the first progress", 1, true},
        {"Transcode_close on the completion", 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Taken before the job exists, so a worker still running later shows up as one thread too
        // many.
        const int threadsBefore = processThreads();
        SelfStoppingHost host;
        host.trigger = c.trigger;
        host.close = c.close;
        // A bare handle instead of a RemuxJob: in two of the cases the callback closes the job,
        // and an owner would close it a second time.
        host.job = ZU_ROVAR_Transcode_create();
        const std::string output = out("self-stopped.mp4");
        ASSERT_EQ(ZU_ROVAR_Trancode_startRemux(host.job, url(FaultMedia::kVod).c_str(), 0, 0, nullptr, 0,
                                               output.c_str(), &SelfStoppingHost::callback,
                                               reinterpret_cast<int64_t>(&host)),
                  0);
        ASSERT_TRUE(eventually([&] { return host.acted.load(); }, 90s));
        if (!c.close) {
            // A stop from inside only cancels; the job is still the host's to close.
            EXPECT_EQ(ZU_ROVAR_Transcode_close(host.job), 0);
        }
        // Comes before the count of late events: once the worker has ended, no more can arrive and
        // `host` can go out of scope.
        EXPECT_TRUE(threadsSettleAt(threadsBefore)) << "the worker ended";
        EXPECT_EQ(host.after, 0) << "nothing is reported after the stop or close";
        // The cases share one file name. The completion case, the one that leaves a file, is last,
        // so it can't upset the others.
        EXPECT_EQ(std::filesystem::exists(output), c.trigger == 0) << "a finished copy stays, a cancelled one goes";
    }
}

}  // namespace
}  // namespace vel::test
