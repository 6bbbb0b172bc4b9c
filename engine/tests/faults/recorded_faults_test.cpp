// The recorded-stream player through the exports against a misbehaving server:
// open attempts that never end, stalled reads, endless and self-naming
// playlists, client errors mid-lesson, recordings without their end mark,
// damaged indexes, seeks past the end and absurd segment durations. Each
// case ends in bounded time with the messages a host can act on.
#include "faults/fault_media_suite.h"
#include "recorded_player/recorded_player_fixture.h"
#include "velplayer_api.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vel::test {
namespace {

using namespace std::chrono_literals;
using kelvo::testing::Fault;
using kelvo::testing::FaultRule;

// Reads give up after this long without data (the engine's 10 s, shortened;
// still long enough that a loaded machine's pauses are not taken for a stall).
constexpr uint32_t kIdleLimitMs = 1500;
// The most attempts one open may make. It bounds the playlist requests directly, or multiplied by
// the fetches one attempt may need: 13 * 9 = 117 for the two masters that name each other.
constexpr int kOpenAttempts = 13;

// Every message in order, with the buffering flag of each -996 (its record
// lives only during the call).
class Messages {
public:
    // For a buffering message a1 is the address of a record that is gone once the callback
    // returns, so it must not be followed later; bufferingFlag holds what was read from it, and -1
    // for every other code.
    struct Message {
        int64_t code;
        int64_t a1;
        int64_t a2;
        int64_t bufferingFlag;
    };

    // Static, because the export takes a plain function pointer; `user` carries the object's
    // address back. The flag is read here, during the call, and the lock lets a message arrive
    // while the test's thread is polling.
    static void callback(int64_t, int64_t code, int64_t a1, int64_t a2, int64_t user)
    {
        auto* self = reinterpret_cast<Messages*>(user);
        const int64_t flag =
            code == VEL_MSG_RECORDED_BUFFERING ? reinterpret_cast<const BufferingInfo*>(a1)->buffering : -1;
        std::lock_guard lock(self->mutex_);
        self->messages_.push_back({code, a1, a2, flag});
    }
    int64_t user() { return reinterpret_cast<int64_t>(this); }

    // Hands out a copy made under the lock, so the other methods can walk the messages without
    // holding the mutex while more come in.
    std::vector<Message> all()
    {
        std::lock_guard lock(mutex_);
        return messages_;
    }
    // The open failed: the input could not be opened (-931) or held nothing to play (-930).
    int openFailures() { return count(VEL_MSG_RECORDED_OPEN_FAILED) + count(VEL_MSG_RECORDED_PROBE_FAILED); }
    int count(int64_t code)
    {
        // Both iterators have to come from the same copy; calling all() once for each would pair
        // iterators of two different vectors.
        const auto messages = all();
        return static_cast<int>(std::count_if(messages.begin(), messages.end(),
                                              [code](const Message& m) { return m.code == code; }));
    }
    bool waitFor(int64_t code, int times = 1, std::chrono::seconds limit = 120s)
    {
        // More messages than asked for also satisfy the wait, so a case that needs exactly one
        // follows it with a pause and an exact count.
        return eventually([&] { return count(code) >= times; }, limit);
    }
    // The playback's endings: -974, or -975 for one that ended early; one per playback.
    int endings() { return count(VEL_MSG_END_OF_STREAM) + count(VEL_MSG_RECORDED_ENDED_EARLY); }
    bool waitForEnding(std::chrono::seconds limit = 120s)
    {
        return eventually([&] { return endings() > 0; }, limit);
    }
    // The codes received, for a failure's message.
    std::string codes()
    {
        std::string text;
        for (const Message& m : all())
            text += " " + std::to_string(m.code);
        return text;
    }
    // The first message with `code`; `fallback` when none came.
    Message first(int64_t code, Message fallback = {0, 0, 0, 0})
    {
        // The default fallback has a1 = 0, which is also how a successful seek reads. Cases that
        // check for success therefore pass a fallback with a1 = -1, so that a message that never
        // came cannot look like one.
        for (const Message& m : all()) {
            if (m.code == code)
                return m;
        }
        return fallback;
    }
    // Buffering starts (-996 with the flag set) after the first `code`.
    int bufferingStartsAfter(int64_t code)
    {
        const auto messages = all();
        // If `code` never came, the search stops at the end of the list and the count is 0, so a
        // case has to establish separately that the message arrived.
        auto it = std::find_if(messages.begin(), messages.end(), [code](const Message& m) { return m.code == code; });
        return static_cast<int>(std::count_if(it, messages.end(), [](const Message& m) {
            return m.code == VEL_MSG_RECORDED_BUFFERING && m.bufferingFlag == 1;
        }));
    }

private:
    std::mutex mutex_;
    std::vector<Message> messages_;
};

// One playback from open to close. The engine holds the addresses of messages_ and frames_ as
// callback arguments, so a player must stay where it was built, and a copy would close the same
// handle twice.
class Player {
public:
    // Playback runs at double speed unless a case asks otherwise, which brings the 10 s VOD down
    // to about 5 s. Cases that compare exact picture counts pass 1.0.
    explicit Player(const std::string& url, int32_t reopenTimeMs = 5000, float rate = 2.0f)
    {
        handle_ = ZU_ROVAR_Velplayer_OpenHls(url.c_str(), nullptr, 0, nullptr, nullptr, 0, "sid");
        PlayerSettings settings = defaultSettings();
        // Only the reopen time differs from the defaults; the cases use it to set how long the
        // early open attempts may take.
        settings.roveve_reopen_time = reopenTimeMs;
        ZU_ROVAR_Velplayer_set(handle_, &settings);
        ZU_ROVAR_Velplayer_setPlayBackRate(handle_, rate);
        // Both callbacks are registered before playback starts, so the first messages and pictures
        // are not missed.
        ZU_ROVAR_Velplayer_SetMsgCallBack(&Messages::callback, messages_.user(), handle_);
        ZU_ROVAR_Velplayer_SetVelVideoFrameCallBack(handle_, &FrameCounter::callback,
                                                    reinterpret_cast<int64_t>(&frames_));
        startResult_ = ZU_ROVAR_Velplayer_Play_Live(handle_);
    }
    // The destructor's body runs before the members are destroyed, so the message list and the
    // frame counter still exist while the handle is being closed.
    ~Player() { ZU_ROVAR_Velplayer_Close(handle_, 0); }
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    int64_t handle() const { return handle_; }
    int64_t startResult() const { return startResult_; }
    Messages& messages() { return messages_; }
    int64_t frames() { return frames_.frames(); }
    PackedPosition position() { return unpackPosition(ZU_ROVAR_Velplayer_Position(handle_)); }

private:
    Messages messages_;
    FrameCounter frames_;
    int64_t handle_ = 0;
    int64_t startResult_ = -1;
};

class RecordedFaults : public FaultMediaSuite {
protected:
    // GoogleTest finds this by its exact name and runs it once before the first case. The matching
    // TearDownTestSuite is inherited from FaultMediaSuite.
    static void SetUpTestSuite()
    {
        ZU_ROVAR_Velplayer_Init();
        setUpMedia(kIdleLimitMs);
    }
};

TEST_F(RecordedFaults, EveryOpenAttemptIsLimitedSoASilentServerFailsTheOpen)
{
    // The key's relative name resolves to /silent.key. The playlist itself is answered at once, so
    // only the key request can hold this open up.
    server().setText("/keyed.m3u8", "#EXTM3U\n#EXT-X-TARGETDURATION:2\n#EXT-X-KEY:METHOD=AES-128,URI=\"silent.key\"\n"
                                    "#EXTINF:2,\nindex0.ts\n#EXT-X-ENDLIST\n");
    server().setRule("/silent.key", FaultRule::of(Fault::kNeverAnswer));
    server().setRule("/silent.m3u8", FaultRule::of(Fault::kNeverAnswer));
    server().setText("/hanging.m3u8", FaultMedia::playlist({"2", "2"}, "", true));
    server().setRule("/hanging.m3u8", FaultRule::of(Fault::kHangAfterHeaders));
    // The request bounds tell the two limits apart: with a reopen time of 200 ms at least 4
    // requests must come, while with 0 at most 3 may, because each attempt then waits out a longer
    // limit.
    const struct {
        const char* name;
        std::string playlist;
        std::string silentPath;
        int32_t reopenTimeMs;
        // Requests of the playlist: one per attempt, though under load an attempt
        // may end before it sends its request.
        int fewestRequests;
        int mostRequests;
    } cases[] = {
        // The attempts after the first three came too.
        {"never answers", "/silent.m3u8", "/silent.m3u8", 200, 4, kOpenAttempts},
        {"hangs after the headers", "/hanging.m3u8", "/hanging.m3u8", 200, 4, kOpenAttempts},
        {"hangs on the key", "/keyed.m3u8", "/silent.key", 200, 4, kOpenAttempts},
        // Three attempts that each waited their whole limit, not the read limit.
        {"never answers, no reopen time-out: the open attempt limit", "/silent.m3u8", "/silent.m3u8", 0, 2, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The server is shared and its counts keep growing, and /silent.m3u8 appears twice in the
        // table, so each case compares against the counts taken before its own player opened.
        const int playlists = server().requests(c.playlist);
        const int silent = server().requests(c.silentPath);
        Player player(url(c.playlist), c.reopenTimeMs);
        ASSERT_EQ(player.startResult(), 0);
        ASSERT_TRUE(player.messages().waitFor(VEL_MSG_RECORDED_OPEN_FAILED, 1, 180s));
        const int requests = server().requests(c.playlist) - playlists;
        EXPECT_LE(requests, c.mostRequests);
        EXPECT_GE(requests, c.fewestRequests);
        // Shows that the open failed on the path meant to be silent; for the keyed playlist that
        // is the key, not the playlist.
        EXPECT_GT(server().requests(c.silentPath) - silent, 0);
        // Leaves time for a second failure message, which the exact count below would then catch.
        std::this_thread::sleep_for(300ms);
        EXPECT_EQ(player.messages().count(VEL_MSG_RECORDED_OPEN_FAILED), 1);
        EXPECT_EQ(player.frames(), 0);
    }
}

TEST_F(RecordedFaults, AReadThatStallsFailsAndPlaybackGoesOnOrEnds)
{
    // `path` is where the fault is placed and `input` is what the player opens. They differ for
    // the VOD, whose playlist is served normally while segment 2, the stretch from 4 s to 6 s,
    // misbehaves.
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
        {"a segment resets mid-body", FaultMedia::segment(2), FaultMedia::kVod, FaultRule::after(Fault::kReset, 30000)},
        {"a segment ends before its length", FaultMedia::segment(2), FaultMedia::kVod,
         FaultRule::after(Fault::kTruncate, 30000)},
        {"a segment's body stops short of its length", FaultMedia::segment(2), FaultMedia::kVod,
         FaultRule::wrongLength(5000, Fault::kLengthOverstated)},
        {"a file stalls mid-body", FaultMedia::kLesson, FaultMedia::kLesson,
         FaultRule::after(Fault::kStallAfter, 200000)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server().setRule(c.path, c.rule);
        // Segment 3 directly follows the faulty one, so a new request for it proves that the
        // player moved past the fault instead of stopping there.
        const int laterSegment = server().requests(FaultMedia::segment(3));
        const int asked = server().requests(c.path);
        Player player(url(c.input));
        ASSERT_TRUE(player.messages().waitForEnding(180s));
        // What was read before the fault must still be shown, whichever way the playback ends.
        EXPECT_GT(player.frames(), 0);
        // Given up once: the first request and one reconnect, not a request per retry.
        EXPECT_LE(server().requests(c.path) - asked, 2);
        // Only the VOD has a next segment to go on with, so only it must reach the normal end. The
        // single file may also end early, which waitForEnding() accepts.
        if (c.input == FaultMedia::kVod) {
            EXPECT_GT(server().requests(FaultMedia::segment(3)), laterSegment) << "the next segment was read";
            EXPECT_EQ(player.messages().count(VEL_MSG_END_OF_STREAM), 1) << "it played on to its end";
        }
        std::this_thread::sleep_for(500ms);
        EXPECT_EQ(player.messages().endings(), 1) << player.messages().codes();
        // The suite clears rules only after the whole test, so each case removes its own before
        // the next one starts.
        server().setRule(c.path, {});
    }
}

TEST_F(RecordedFaults, EndlessAndSelfNamingPlaylistsFailTheOpen)
{
    const std::string head = "#EXTM3U\n#EXT-X-TARGETDURATION:2\n";
    server().setText("/endless.m3u8", head);
    server().setRule("/endless.m3u8", FaultRule::endless("#EXTINF:2,\nindex0.ts\n"));
    // The relative name resolves to the playlist's own address, so following the master leads
    // straight back to it.
    server().setText("/self.m3u8", "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=1\nself.m3u8\n");
    server().setText("/ping.m3u8", "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=1\npong.m3u8\n");
    server().setText("/pong.m3u8", "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=1\nping.m3u8\n");
    // `fetched` lists each path whose requests count towards the limit: both masters for the pair,
    // since each fetch of one may lead to a fetch of the other.
    const struct {
        const char* name;
        const char* path;
        std::vector<std::string> fetched;
        int mostFetchesPerAttempt;
    } cases[] = {
        {"a body without end", "/endless.m3u8", {"/endless.m3u8"}, 1},
        {"a master that names itself", "/self.m3u8", {"/self.m3u8"}, 1},
        {"two masters that name each other", "/ping.m3u8", {"/ping.m3u8", "/pong.m3u8"}, 9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto fetches = [&] {
            int total = 0;
            for (const std::string& path : c.fetched)
                total += server().requests(path);
            return total;
        };
        const int before = fetches();
        Player player(url(c.path));
        // Either failure code will do here, because the case is about the open ending at all and
        // not about which stage gave up.
        ASSERT_TRUE(eventually([&] { return player.messages().openFailures() > 0; }, 180s)) << player.messages().codes();
        // With 13 attempts this allows 13 fetches for the endless body and the self-naming master,
        // and 117 for the pair taken together.
        EXPECT_LE(fetches() - before, kOpenAttempts * c.mostFetchesPerAttempt);
        std::this_thread::sleep_for(300ms);
        EXPECT_EQ(player.messages().openFailures(), 1);
    }
}

TEST_F(RecordedFaults, AMissingSegmentIsSkippedAndPlaybackGoesOnWithTheNext)
{
    // The 12 s lesson's 300 pictures at its own pace, less 50 for each 2 s left
    // out, and a picture or two at each gap (the last one before it has no sound
    // under it). A gap used to cost a further second: the sound's clock leapt
    // over it while the sound before it still played, and the pictures after it
    // were decoded skipping.
    const struct {
        const char* name;
        std::vector<int> missing;
        int status;
        int64_t leastPictures;
    } cases[] = {
        {"one in the middle", {2}, 404, 245},
        {"two in a row", {2, 3}, 403, 195},
        {"every other one", {1, 3, 5}, 410, 145},
        {"the first", {0}, 404, 245},
        {"the last", {5}, 403, 245},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const int i : c.missing)
            server().setRule(FaultMedia::hlsLessonSegment(i), FaultRule::withStatus(c.status));
        // The first segment after a gap, if one follows it.
        int after = c.missing.front() + 1;
        while (std::find(c.missing.begin(), c.missing.end(), after) != c.missing.end())
            ++after;
        const std::string afterGap = FaultMedia::hlsLessonSegment(after);
        const int afterGapAsked = server().requests(afterGap);
        {
            // The inner scope closes the player before the rules are cleared below, so it cannot
            // read a segment that has just been restored.
            Player player(url(FaultMedia::kHlsLesson), 5000, 1.0f);
            ASSERT_TRUE(player.messages().waitForEnding(180s)) << player.messages().codes();
            // When the last segment is the missing one, `after` equals kHlsLessonSegments and
            // there is nothing further to ask for.
            if (after < FaultMedia::kHlsLessonSegments) {
                EXPECT_GT(server().requests(afterGap), afterGapAsked) << "the segment after the gap was read";
            }
            EXPECT_GE(player.frames(), c.leastPictures);
            std::this_thread::sleep_for(500ms);
            // A gap, even one at the very end, must still lead to the normal end and not to the
            // early one checked below.
            EXPECT_EQ(player.messages().count(VEL_MSG_END_OF_STREAM), 1) << player.messages().codes();
            EXPECT_EQ(player.messages().count(VEL_MSG_RECORDED_ENDED_EARLY), 0);
        }
        for (const int i : c.missing)
            server().setRule(FaultMedia::hlsLessonSegment(i), {});
    }
}

TEST_F(RecordedFaults, ASeekBeyondAMissingSegmentPlaysFromThere)
{
    // Segment 1 covers 2 s to 4 s, and the seek goes to 6 s, where segment 3 starts, so the target
    // lies beyond the gap.
    server().setRule(FaultMedia::segment(1), FaultRule::withStatus(404));
    Player player(url(FaultMedia::kVod));
    ASSERT_TRUE(player.messages().waitFor(VEL_MSG_AUDIO_START));
    // Pictures from before the seek are counted here, so that only a growing number can satisfy
    // the check after the ending.
    const int64_t framesBefore = player.frames();
    EXPECT_EQ(ZU_ROVAR_Velplayer_SeekTo(player.handle(), 6000, 0), 0);
    ASSERT_TRUE(player.messages().waitFor(VEL_MSG_SEEK_DONE));
    // The call's own result says only that the seek was accepted; the outcome comes later in a1 of
    // the message, 0 when done.
    EXPECT_EQ(player.messages().first(VEL_MSG_SEEK_DONE, {0, -1, -1, 0}).a1, 0) << "the seek is done";
    ASSERT_TRUE(player.messages().waitForEnding(180s)) << player.messages().codes();
    EXPECT_GT(player.frames(), framesBefore) << "pictures after the seek";
    EXPECT_EQ(player.messages().count(VEL_MSG_END_OF_STREAM), 1) << player.messages().codes();
}

TEST_F(RecordedFaults, AnInputWhoseEndCannotBeReadEndsEarlyAndRefusesSeeks)
{
    // An expired signed address: every segment from the third on is refused.
    for (int i = 2; i < FaultMedia::kSegments; ++i)
        server().setRule(FaultMedia::segment(i), FaultRule::withStatus(403));
    // Segment 4 is the last one, and its requests show whether the player keeps asking for
    // something that is refused.
    const int lastAsked = server().requests(FaultMedia::segment(4));
    Player player(url(FaultMedia::kVod));
    // What was read plays out, and the playback ends once, as ended early.
    ASSERT_TRUE(player.messages().waitFor(VEL_MSG_RECORDED_ENDED_EARLY)) << player.messages().codes();
    EXPECT_GT(player.frames(), 0);
    EXPECT_LE(server().requests(FaultMedia::segment(4)) - lastAsked, 2) << "asked once, on a kept and a new connection";
    // A seek beyond the gap has nothing to read from: it is answered as failed.
    EXPECT_EQ(ZU_ROVAR_Velplayer_SeekTo(player.handle(), 8000, 0), 0);
    // The call above still returns 0 although the seek cannot succeed; the failure arrives as -1
    // in a1 of this message.
    ASSERT_TRUE(player.messages().waitFor(VEL_MSG_SEEK_DONE));
    EXPECT_EQ(player.messages().first(VEL_MSG_SEEK_DONE).a1, -1);
    // For one second after the failed seek the player must stay ended: no new buffering start, no
    // second early ending and no normal end.
    std::this_thread::sleep_for(1s);
    EXPECT_EQ(player.messages().bufferingStartsAfter(VEL_MSG_RECORDED_ENDED_EARLY), 0);
    EXPECT_EQ(player.messages().count(VEL_MSG_RECORDED_ENDED_EARLY), 1);
    EXPECT_EQ(player.messages().count(VEL_MSG_END_OF_STREAM), 0);
}

TEST_F(RecordedFaults, ASlowServerIsWaitedForAfterTheFirstOpenAttempts)
{
    // Every answer comes later than the reopen time, within an open attempt's limit.
    const std::vector<std::string> paths{FaultMedia::kVod, FaultMedia::segment(0), FaultMedia::segment(1),
                                         FaultMedia::segment(2), FaultMedia::segment(3), FaultMedia::segment(4)};
    // With a read limit of 1500 ms each answer takes 1000 ms, and the reopen time given below is
    // 300 ms. An answer is thus too late for the reopen time but comes before a read is given up.
    for (const std::string& path : paths)
        server().setRule(path, FaultRule::slow(kIdleLimitMs * 2 / 3));
    {
        Player player(url(FaultMedia::kVod), kIdleLimitMs / 5);
        ASSERT_TRUE(player.messages().waitForEnding(180s)) << player.messages().codes();
        EXPECT_EQ(player.messages().openFailures(), 0);
        EXPECT_EQ(player.messages().count(VEL_MSG_END_OF_STREAM), 1) << player.messages().codes();
        EXPECT_GT(player.frames(), 100);
    }
    // TearDown() resets the segments but not the playlist, so its rule has to go here, after the
    // scope above has closed the player.
    server().setRule(FaultMedia::kVod, {});
}

TEST_F(RecordedFaults, ARecordingWithoutItsEndMarkPlaysFromItsFirstSegment)
{
    // Five entries of 2 s, one for each segment of the VOD.
    const std::vector<std::string> all(FaultMedia::kSegments, "2.000000");
    const struct {
        const char* name;
        const char* path;
        std::string head;
    } cases[] = {
        {"type VOD", "/vod-open.m3u8", "#EXT-X-PLAYLIST-TYPE:VOD\n"},
        {"type EVENT", "/event-open.m3u8", "#EXT-X-PLAYLIST-TYPE:EVENT\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server().setText(c.path, FaultMedia::playlist(all, c.head, false));
        const int firstSegment = server().requests(FaultMedia::segment(0));
        Player player(url(c.path));
        ASSERT_TRUE(player.messages().waitFor(VEL_MSG_AUDIO_START));
        // A player that took the open playlist for a live one and began three segments from its
        // end would start with segment 2, at 4000 ms.
        EXPECT_LT(player.messages().first(VEL_MSG_AUDIO_START).a2, 1000) << "the first audio is the first segment's";
        // The request for segment 0 confirms from the server's side that playback began at the
        // start.
        EXPECT_GT(server().requests(FaultMedia::segment(0)), firstSegment);
        ASSERT_TRUE(player.messages().waitFor(VEL_MSG_END_OF_STREAM, 1, 180s));
        EXPECT_GT(player.frames(), 100) << "all 10 s at 25 fps, not the last three segments";
        std::this_thread::sleep_for(500ms);
        EXPECT_EQ(player.messages().count(VEL_MSG_END_OF_STREAM), 1);
    }
}

TEST_F(RecordedFaults, ADamagedIndexEndsPlaybackOnceWhereReadingEnds)
{
    const auto [from, to] = media().lessonChunkOffsets();
    // Steps over the 16 bytes of size, type, version with flags and entry count, then halves the
    // rest. For a box from 996 to 1332 the offsets start at 1012 and the middle is 1172. The
    // header and the first half stay intact, so playback can begin.
    const int64_t middle = from + 16 + (to - from - 16) / 2;
    const struct {
        const char* name;
        FaultRule rule;
    } cases[] = {
        {"chunk offsets of the video damaged from the middle on",
         FaultRule::corrupt(middle, to - middle)},
        {"the file ends at 60 %", FaultRule::after(Fault::kTruncate, 0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A copy, because the table's entry is const and the truncated length is known only once
        // the file's size has been read.
        FaultRule rule = c.rule;
        // The table's 0 is replaced by 60 % of the file's size: 1,000,000 bytes give 600,000.
        // Multiplying by 6 before dividing by 10 matters, as 6 / 10 alone is 0 in integer
        // arithmetic.
        if (rule.fault == Fault::kTruncate)
            rule.bytes = static_cast<int64_t>(std::filesystem::file_size(media().root() / (FaultMedia::kLesson + 1))) * 6 / 10;
        server().setRule(FaultMedia::kLesson, rule);
        Player player(url(FaultMedia::kLesson));
        ASSERT_TRUE(player.messages().waitForEnding(180s));
        EXPECT_GT(player.frames(), 0);
        // Counted after the ending. One more report may still be on its way, but a player that
        // kept trying to buffer would send more during the following second.
        const int reports = player.messages().count(VEL_MSG_RECORDED_BUFFERING);
        std::this_thread::sleep_for(1s);
        EXPECT_EQ(player.messages().endings(), 1) << player.messages().codes();
        EXPECT_LE(player.messages().count(VEL_MSG_RECORDED_BUFFERING), reports + 1) << "the end state is held";
        server().setRule(FaultMedia::kLesson, {});
    }
}

TEST_F(RecordedFaults, ASeekPastTheEndIsClampedAndTheEndComesOnce)
{
    // One millisecond past the 10000 ms end, a value that needs more than 16 bits, and the largest
    // 32-bit value, which would be -1 if it were taken as signed.
    for (const uint32_t target : {10001u, 70000u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(target);
        Player player(url(FaultMedia::kVod));
        ASSERT_TRUE(player.messages().waitFor(VEL_MSG_AUDIO_START));
        EXPECT_EQ(ZU_ROVAR_Velplayer_SeekTo(player.handle(), target, 0), 0);
        ASSERT_TRUE(player.messages().waitFor(VEL_MSG_SEEK_DONE));
        // The -1 in the fallback keeps a missing message from passing as a successful seek.
        EXPECT_EQ(player.messages().first(VEL_MSG_SEEK_DONE, {0, -1, -1, 0}).a1, 0) << "clamped, not refused";
        ASSERT_TRUE(player.messages().waitFor(VEL_MSG_END_OF_STREAM));
        std::this_thread::sleep_for(1s);
        EXPECT_EQ(player.messages().count(VEL_MSG_END_OF_STREAM), 1);
        // Read a second after the end, when the position must rest exactly on the duration and not
        // on the larger target.
        const PackedPosition at = player.position();
        EXPECT_EQ(at.positionMs, at.durationMs);
    }
}

TEST_F(RecordedFaults, APlaybackEndsOnceWithOneMessageAndNoAllOnesPosition)
{
    const std::vector<std::string> twoSeconds(FaultMedia::kSegments, "2.000000");
    const struct {
        const char* name;
        std::string playlist;
    } cases[] = {
        {"one duration 1e12 s", FaultMedia::playlist({"2", "2", "2", "2", "1e12"}, "#EXT-X-PLAYLIST-TYPE:VOD\n", true)},
        {"every duration 1e12 s",
         FaultMedia::playlist({"1e12", "1e12", "1e12", "1e12", "1e12"}, "#EXT-X-PLAYLIST-TYPE:VOD\n", true)},
        {"no end mark", FaultMedia::playlist(twoSeconds, "#EXT-X-PLAYLIST-TYPE:EVENT\n", false)},
    };
    // This is 4294967295, the value a 32-bit -1 takes when read as unsigned. Held in 64 bits, it
    // stays positive in the comparisons.
    constexpr int64_t kAllOnes = 0xFFFFFFFF;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The address difference is the case's index, so the paths are /one-ending-0.m3u8 to
        // /one-ending-2.m3u8. It works only because the loop takes c by reference.
        const std::string path = std::string("/one-ending-") + std::to_string(&c - cases) + ".m3u8";
        server().setText(path, c.playlist);
        Player player(url(path));
        // Stays at zero unless a poll meets an all-ones value. The lambda below is run again and
        // again until the end, so it doubles as a watch on the position during playback.
        PackedPosition seen{0, 0};
        const auto ended = [&] {
            const PackedPosition at = player.position();
            if (at.positionMs == kAllOnes || at.durationMs == kAllOnes)
                seen = at;
            // Accepts either ending, so that a wrong one stops the wait at once and is reported by
            // the exact counts below, not by a time-out.
            return player.messages().count(VEL_MSG_END_OF_STREAM) + player.messages().count(VEL_MSG_RECORDED_ENDED_EARLY) >
                   0;
        };
        ASSERT_TRUE(eventually(ended, 180s)) << player.messages().codes();
        EXPECT_GT(player.frames(), 100) << "all 10 s at 25 fps";
        std::this_thread::sleep_for(1s);
        // Read again a second after the ending, since the watch above stops with the poll that
        // sees the end.
        const PackedPosition atEnd = player.position();
        EXPECT_NE(atEnd.positionMs, kAllOnes);
        EXPECT_NE(atEnd.durationMs, kAllOnes);
        EXPECT_EQ(seen.positionMs, 0) << "position read as all ones while playing";
        EXPECT_EQ(seen.durationMs, 0) << "duration read as all ones while playing";
        // The whole lesson played: its end is the normal one, told once.
        EXPECT_EQ(player.messages().count(VEL_MSG_END_OF_STREAM), 1) << player.messages().codes();
        EXPECT_EQ(player.messages().count(VEL_MSG_RECORDED_ENDED_EARLY), 0) << player.messages().codes();
    }
}

TEST_F(RecordedFaults, AbsurdSegmentDurationsAreClampedAndImpossibleOnesLeftOut)
{
    // Durations of 1e12 s are held to INT32_MAX, 2147483647 ms; the second case allows 647 ms
    // less. Entries that are negative or not a number drop out, leaving 3 * 2 s = 6000 ms and 4 *
    // 2 s = 8000 ms.
    const struct {
        const char* name;
        std::vector<std::string> extinf;
        int64_t smallestDurationMs;
        int64_t largestDurationMs;
    } cases[] = {
        {"every duration 1e12 s", {"1e12", "1e12", "1e12", "1e12", "1e12"}, INT32_MAX, INT32_MAX},
        {"one duration 1e12 s", {"2", "2", "2", "2", "1e12"}, 2147483000, INT32_MAX},
        {"two negative durations", {"2", "-5", "2", "-1", "2"}, 6000, 6000},
        {"a duration that is not a number", {"2", "2", "nan", "2", "2"}, 8000, 8000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own path, from /absurd-0.m3u8 to /absurd-3.m3u8, with the index again
        // taken from the element's address.
        const std::string path = std::string("/absurd-") + std::to_string(&c - cases) + ".m3u8";
        server().setText(path, FaultMedia::playlist(c.extinf, "#EXT-X-PLAYLIST-TYPE:VOD\n", true));
        Player player(url(path));
        ASSERT_TRUE(player.messages().waitFor(VEL_MSG_AUDIO_START));
        const PackedPosition at = player.position();
        EXPECT_GE(at.durationMs, c.smallestDurationMs);
        EXPECT_LE(at.durationMs, c.largestDurationMs);
        // 3000 ms lies inside every case, the shortest being 6000 ms, so the seek must succeed
        // however odd the durations are.
        EXPECT_EQ(ZU_ROVAR_Velplayer_SeekTo(player.handle(), 3000, 0), 0);
        ASSERT_TRUE(player.messages().waitFor(VEL_MSG_SEEK_DONE));
        EXPECT_EQ(player.messages().first(VEL_MSG_SEEK_DONE, {0, -1, -1, 0}).a1, 0) << "a seek inside the lesson is done";
    }
    // Both entries are negative, so leaving them out empties the playlist. The open must then fail
    // with either code, where the cases above still had something to play.
    server().setText("/absurd-all-negative.m3u8", FaultMedia::playlist({"-1", "-2"}, "", true));
    Player nothingLeft(url("/absurd-all-negative.m3u8"));
    EXPECT_TRUE(eventually([&] { return nothingLeft.messages().openFailures() > 0; })) << "no segment is left to play";
}

}  // namespace
}  // namespace vel::test
