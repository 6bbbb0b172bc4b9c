// The recorded-stream player through the exports, against HLS and files served
// by a local nginx: playing to the end, seeking, pausing, rates, failures.
#include "hls_playlists.h"
#include "media_checks.h"
#include "recorded_player/recorded_player_fixture.h"

#include <gtest/gtest.h>
#include <kelvo_testing/files.h>
#include <kelvo_testing/fixtures.h>
#include <kelvo_testing/media_probe.h>
#include <kelvo_testing/nginx_server.h>
#include <kelvo_testing/process.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using kelvo::testing::NginxOptions;
using kelvo::testing::NginxServer;
using vel::test::countOf;
using vel::test::eventually;
using vel::test::HlsPlaylists;
using vel::test::MessageRecorder;
using vel::test::PackedPosition;
using vel::test::RecordedPlayer;

// Playlists and server are built once and shared by all tests below, which only read from them;
// each test creates its own player, so no playback state carries over from one test to the next.
class RecordedPlayerTest : public ::testing::Test {
protected:
    // Every file is in the playlists' root before the server starts on it. The engine is
    // initialised first, ahead of the first handle any test opens.
    static void SetUpTestSuite()
    {
        ZU_ROVAR_Velplayer_Init();
        playlists_ = new HlsPlaylists();
        std::filesystem::copy_file(kelvo::testing::videoOnlyMp4(), playlists_->root() / "video-only.mp4");
        std::filesystem::copy_file(kelvo::testing::audioOnlyM4a(), playlists_->root() / "audio-only.m4a");
        std::filesystem::copy_file(kelvo::testing::h264AacMp4(), playlists_->root() / "keys-every-second.mp4");
        // The encoder drops a rotation tag; a stream copy keeps it as the display matrix.
        const auto upright = kelvo::testing::fixture(
            {"upright-1s", "mp4",
             {"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25:duration=1", "-c:v", "libx264", "-preset",
              "veryfast", "-pix_fmt", "yuv420p"}});
        // Only the container's tag differs between the two outputs: the pictures stay coded as
        // 320x240, so any swap of width and height a test sees comes from the player and not from
        // the file.
        for (const char* angle : {"90", "180"}) {
            const auto result = kelvo::testing::runProcess(
                {"ffmpeg", "-v", "error", "-nostdin", "-y", "-i", upright.string(), "-c", "copy", "-metadata:s:v:0",
                 std::string("rotate=") + angle, (playlists_->root() / ("rotated-" + std::string(angle) + ".mp4")).string()});
            ASSERT_TRUE(result.ok()) << result.describe();
        }
        // The limit makes the ten-second VOD, about 500 KB, take some 16 s to download under
        // /slow/. Playback in real time must therefore run dry at least once, which the buffering
        // test needs.
        NginxOptions options;
        // Below the VOD's bit rate (about 50 KB/s): playing drains the cache faster than it fills.
        options.slowLocations.push_back({"/slow/", 30 * 1024});
        nginx_ = new NginxServer(playlists_->root(), options);
    }
    // Reverse order of creation: the server goes before the directory tree it serves from.
    static void TearDownTestSuite()
    {
        delete nginx_;
        delete playlists_;
    }

    static std::string url(const std::string& path) { return nginx_->url(path); }

    static HlsPlaylists* playlists_;
    static NginxServer* nginx_;
};

HlsPlaylists* RecordedPlayerTest::playlists_ = nullptr;
NginxServer* RecordedPlayerTest::nginx_ = nullptr;

// The expected length is read from the same playlist with a separate probe, in seconds, and turned
// into milliseconds to compare with the position's duration. Nothing is assumed about how the
// segments add up.
TEST_F(RecordedPlayerTest, PlaysAVodToItsEndWithRgbaFrames)
{
    const double probed = kelvo::testing::probeMedia(url(HlsPlaylists::kVod)).durationSeconds * 1000.0;
    RecordedPlayer player(url(HlsPlaylists::kVod));
    ASSERT_NE(player.handle(), 0);
    EXPECT_EQ(player.startResult(), 0);
    EXPECT_EQ(player.play(), VEL_ERR_ALREADY_OPEN) << "a second play while open";

    ASSERT_TRUE(player.messages().waitFor(VEL_MSG_RECORDED_FORMAT_READY));
    ASSERT_TRUE(player.messages().waitFor(VEL_MSG_AUDIO_START));
    ASSERT_TRUE(player.messages().waitFor(VEL_MSG_END_OF_STREAM));

    // All 250 pictures would be the full count; 100 leaves room for pictures dropped on a loaded
    // machine while still ruling out a player that stalls early on.
    EXPECT_GT(player.frames().frames(), 100) << "10 s at 25 fps, paced by the audio";
    EXPECT_EQ(player.frames().notRgba, 0);
    EXPECT_EQ(player.frames().width, 320);
    EXPECT_EQ(player.frames().height, 240);
    // The wait above has already made sure that at least one audio start is in the list, so this
    // loop cannot pass by finding nothing.
    for (const auto& m : player.messages().messages()) {
        if (m.code == VEL_MSG_AUDIO_START) {
            EXPECT_EQ(m.a1, 1) << "the audio starts with video";
        }
    }

    const auto at = player.position();
    EXPECT_NEAR(static_cast<double>(at.durationMs), probed, 100.0);
    // Exact equality is meant: at the end the position is the duration itself, not the time of the
    // last picture or sound, which could lie a little before it.
    EXPECT_EQ(at.positionMs, at.durationMs) << "both streams ended";
    player.close();
    // The codes come back in the order they arrived, whatever the order of the filter. Comparing
    // the whole vector also proves that each came exactly once. The player is closed first because
    // the destroyed message belongs to the close.
    const auto codes = player.messages().codes({VEL_MSG_END_OF_STREAM, VEL_MSG_AUDIO_START, VEL_MSG_PLAYER_DESTROYED});
    EXPECT_EQ(codes, (std::vector<int64_t>{VEL_MSG_AUDIO_START, VEL_MSG_END_OF_STREAM, VEL_MSG_PLAYER_DESTROYED}));
}

// With one stream missing, the end must not wait for the other kind, nor be reported once per
// kind. The double rate only shortens the run.
TEST_F(RecordedPlayerTest, StreamsOfOneKindEndOnce)
{
    const struct {
        const char* name;
        const char* path;
        bool video;
    } cases[] = {
        {"video only", "/video-only.mp4", true},
        {"audio only", "/audio-only.m4a", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecordedPlayer player(url(c.path), {.rate = 2.0f});
        ASSERT_EQ(player.startResult(), 0);
        ASSERT_TRUE(player.messages().waitFor(VEL_MSG_END_OF_STREAM));
        if (c.video)
            EXPECT_GT(player.frames().frames(), 0);
        else
            EXPECT_EQ(player.frames().frames(), 0);
        EXPECT_EQ(countOf(player.messages(), VEL_MSG_AUDIO_START), c.video ? 0 : 1);
        const auto at = player.position();
        EXPECT_EQ(at.positionMs, at.durationMs);
        // Closing before the count means that a second end sent late, during the close, would
        // still be counted.
        player.close();
        EXPECT_EQ(countOf(player.messages(), VEL_MSG_END_OF_STREAM), 1);
    }
}

// An address that cannot be opened does not fail the call to play, which answers 0; the failure
// comes later as a message with a negative code, the same value in both arguments. The player must
// still close normally afterwards, with no end of stream reported.
TEST_F(RecordedPlayerTest, AddressesThatCannotOpenAreReported)
{
    const std::string missing = url("/missing.m3u8");
    const struct {
        const char* name;
        const char* url;
        int64_t code;
    } cases[] = {
        {"closed port", "http://127.0.0.1:1/index.m3u8", VEL_MSG_RECORDED_OPEN_FAILED},
        {"missing playlist", missing.c_str(), VEL_MSG_RECORDED_OPEN_FAILED},
        {"no address: the player's placeholder text", nullptr, VEL_MSG_RECORDED_OPEN_FAILED},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecordedPlayer player(c.url, {.start = false});
        ASSERT_NE(player.handle(), 0);
        PlayerSettings settings;
        // The settings are filled as a plain run of 32-bit integers, so each field holds the "use
        // the default" marker and only the one set below changes. A field of another width added
        // to the struct would not get that marker properly.
        std::fill_n(reinterpret_cast<int32_t*>(&settings), sizeof settings / sizeof(int32_t), VELPLAYER_SETTING_DEFAULT);
        settings.roveve_reopen_time = 200;
        ZU_ROVAR_Velplayer_set(player.handle(), &settings);
        ASSERT_EQ(player.play(), 0);
        ASSERT_TRUE(player.messages().waitFor(c.code));
        for (const auto& m : player.messages().messages()) {
            if (m.code == c.code) {
                EXPECT_LT(m.a1, 0);
                EXPECT_EQ(m.a1, m.a2);
            }
        }
        EXPECT_EQ(player.frames().frames(), 0);
        EXPECT_EQ(player.close(), 0);
        EXPECT_EQ(countOf(player.messages(), VEL_MSG_END_OF_STREAM), 0);
    }
}

// The padding depends on the server's address, so that the whole text has exactly 1023 characters:
// a base of 23 characters gets 1000 letters. With its terminating zero that makes 1024 bytes and
// is accepted; one letter more gives handle 0. Nothing is played, so the address need not exist.
TEST_F(RecordedPlayerTest, AddressesLongerThanTheFieldAreRefusedAtCreation)
{
    const std::string longest = url("/") + std::string(1023 - url("/").size(), 'a');
    const std::string tooLong = longest + "a";
    const int64_t fits = ZU_ROVAR_Velplayer_OpenHls(longest.c_str(), nullptr, 0, nullptr, nullptr, 0, "sid");
    EXPECT_NE(fits, 0);
    EXPECT_EQ(ZU_ROVAR_Velplayer_Close(fits, 0), 0);
    EXPECT_EQ(ZU_ROVAR_Velplayer_OpenHls(tooLong.c_str(), nullptr, 0, nullptr, nullptr, 0, "sid"), 0);
}

// What the packet hook saw, per codec kind; every packet is handed back as a copy.
struct HookSeen {
    // Runs while the player works, so what it records is written under the mutex. The copy comes
    // from the helpers' own allocator and is handed over by returning it; neither it nor the
    // original is freed here.
    static VelPacket* callback(VelPacketHelpers* helpers, VelPacket* packet, int64_t user)
    {
        auto* self = reinterpret_cast<HookSeen*>(user);
        {
            std::lock_guard lock(self->mutex);
            ++self->packets[packet->codec];
            if (packet->codec == VEL_PACKET_CODEC_H264)
                self->nalFormats.push_back(packet->nalFormat);
            if (packet->codec == VEL_PACKET_CODEC_AAC)
                self->adts.push_back(packet->adts);
        }
        // Only size, codec and bytes are given to the copy. The test expects playback to reach its
        // end all the same, so a hook need not fill in the packet's times itself.
        VelPacket* copy = helpers->alloc(nullptr, packet->size, packet->codec);
        std::memcpy(copy->data, packet->data, static_cast<size_t>(packet->size));
        return copy;
    }
    std::mutex mutex;
    std::map<int32_t, int64_t> packets;
    std::vector<int32_t> nalFormats;
    std::vector<int32_t> adts;
};

// The hook is installed between creation and play, so that it sees the stream from its first
// packet. The exact count of 100 video packets depends on that. In the audio case the NAL format
// of -1 is just a filler that is not compared.
TEST_F(RecordedPlayerTest, ThePacketHookSeesEveryDemuxedPacketAndMayReplaceIt)
{
    const struct {
        const char* path;
        int32_t nalFormat;
        bool audio;
    } cases[] = {
        {"/video-only.mp4", 1, false},
        {"/audio-only.m4a", -1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // Declared before the player and so destroyed after it: the hook holds a raw pointer to
        // this object for as long as the player may call it.
        HookSeen seen;
        RecordedPlayer player(url(c.path), {.start = false, .rate = 2.0f});
        EXPECT_EQ(ZU_ROVAR_Velplayer_SetVelPacketCallBack(player.handle(), &HookSeen::callback,
                                                          reinterpret_cast<int64_t>(&seen)),
                  0);
        ASSERT_EQ(player.play(), 0);
        ASSERT_TRUE(player.messages().waitFor(VEL_MSG_END_OF_STREAM)) << "the copies play as the originals";
        player.close();
        std::lock_guard lock(seen.mutex);
        if (c.audio) {
            EXPECT_GT(seen.packets[VEL_PACKET_CODEC_AAC], 100) << "4 s of 1024-sample frames";
            // Equal counts mean that every entry is 0. An empty list would pass as well, but the
            // count of more than 100 packets above rules that out, since both are recorded in the
            // same call.
            EXPECT_EQ(std::count(seen.adts.begin(), seen.adts.end(), 0), static_cast<long>(seen.adts.size()));
        } else {
            EXPECT_EQ(seen.packets[VEL_PACKET_CODEC_H264], 100) << "4 s at 25 fps";
            EXPECT_EQ(std::count(seen.nalFormats.begin(), seen.nalFormats.end(), c.nalFormat),
                      static_cast<long>(seen.nalFormats.size()));
            EXPECT_GT(player.frames().frames(), 0);
        }
    }
}

// Each export has its own answer for a player that was created but never played: an error code, 0
// for the position, or -1 for the cache calls. A host has to tell them apart by function.
TEST_F(RecordedPlayerTest, OperationsBeforePlayAnswerNotOpen)
{
    RecordedPlayer player(url(HlsPlaylists::kVod), {.start = false});
    const int64_t h = player.handle();
    EXPECT_EQ(ZU_ROVAR_Velplayer_SeekTo(h, 1000, 0), VEL_ERR_NOT_OPEN);
    EXPECT_EQ(ZU_ROVAR_Velplayer_Pause(h, 0xFFFFFFFF, 1), VEL_ERR_NOT_OPEN);
    EXPECT_EQ(ZU_ROVAR_Velplayer_Position(h), 0);
    EXPECT_EQ(ZU_ROVAR_Velplayer_getCacheDuration(h), -1);
    int64_t position = 7;
    EXPECT_EQ(ZU_ROVAR_Velplayer_stopCache(h, &position, 1), -1);
    EXPECT_EQ(ZU_ROVAR_Velplayer_resumeCache(h), -1);
    // While a download cache file is being written, seeks are refused without an error.
    ZU_ROVAR_Velplayer_setCacheFilePath(h, "/tmp/recorded-player-cache", 0, 0);
    // The same call on the same unopened player answered VEL_ERR_NOT_OPEN above. The 0 here shows
    // that the cache file is checked before the open state, and that 0 from a seek does not prove
    // that a seek will happen.
    EXPECT_EQ(ZU_ROVAR_Velplayer_SeekTo(h, 1000, 0), 0);
}

TEST_F(RecordedPlayerTest, RotationsOfAQuarterTurnSwapTheDisplaySize)
{
    const struct {
        const char* path;
        int64_t angle;
        int64_t width;
        int64_t height;
    } cases[] = {
        {"/rotated-90.mp4", 90, 240, 320},
        {"/rotated-180.mp4", 180, 320, 240},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        RecordedPlayer player(url(c.path));
        ASSERT_EQ(player.startResult(), 0);
        ASSERT_TRUE(player.messages().waitFor(VEL_MSG_DISPLAY_SIZE));
        for (const auto& m : player.messages().messages()) {
            if (m.code == VEL_MSG_ROTATION) {
                // The remainder lets the player report the turn in either direction: 90 and 270
                // both leave 90, while 0 and 180 both leave 0. Only whether the sides swap is
                // fixed, which is what the display size depends on.
                EXPECT_EQ(m.a1 % 180, c.angle % 180) << m.a1;
                EXPECT_EQ(m.a1, m.a2);
            }
            if (m.code == VEL_MSG_DISPLAY_SIZE) {
                EXPECT_EQ(m.a1, c.width);
                EXPECT_EQ(m.a2, c.height);
            }
        }
        EXPECT_EQ(countOf(player.messages(), VEL_MSG_ROTATION), 1);
    }
}

// Both seeks run on one playing player, the second starting from where the first one landed. The
// lower bound differs by kind: a plain seek may start up to a segment early, an exact one may not
// start early at all.
TEST_F(RecordedPlayerTest, SeeksLandNearTheTargetOrExactly)
{
    RecordedPlayer player(url(HlsPlaylists::kVod));
    ASSERT_EQ(player.startResult(), 0);
    ASSERT_TRUE(player.messages().waitFor(VEL_MSG_AUDIO_START));

    const struct {
        const char* name;
        uint32_t target;
        uint32_t accurate;
    } cases[] = {
        {"to a key frame's segment", 4300, 0},
        {"exactly, between key frames", 7040, 1},
    };
    int seeks = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(ZU_ROVAR_Velplayer_SeekTo(player.handle(), c.target, c.accurate), 0);
        // The position is read first and the messages are counted after it. If the count has not
        // moved by then, the seek was still pending when the position was read; in the other order
        // it could finish in between and the check would fail by chance.
        const auto whileWaiting = player.position();
        // Only a reading taken before the seek was done tells what a waiting seek reports.
        if (countOf(player.messages(), VEL_MSG_SEEK_DONE) == seeks) {
            EXPECT_EQ(whileWaiting.positionMs, c.target);
        }
        ++seeks;
        ASSERT_TRUE(player.messages().waitFor(VEL_MSG_SEEK_DONE, seeks));
        // Waiting for more than five new pictures makes sure the position below comes from
        // playback after the seek. The upper bound of 1500 ms allows for what plays meanwhile.
        const int64_t framesAtSeek = player.frames().frames();
        ASSERT_TRUE(eventually([&] { return player.frames().frames() > framesAtSeek + 5; }));
        const int64_t at = player.position().positionMs;
        if (c.accurate) {
            EXPECT_GE(at, c.target) << "not before the first picture at or after the target";
        } else {
            // One 2 s segment plus 100 ms of slack: for the target 4300 the position must be at
            // least 2200, and the key frame it should start from lies at 4000.
            EXPECT_GE(at, static_cast<int64_t>(c.target) - 2100) << "the key frame before the target";
        }
        EXPECT_LE(at, static_cast<int64_t>(c.target) + 1500);
    }
    for (const auto& m : player.messages().messages()) {
        if (m.code == VEL_MSG_SEEK_DONE) {
            EXPECT_EQ(m.a1, 0);
        }
    }
    ASSERT_TRUE(player.messages().waitFor(VEL_MSG_END_OF_STREAM));
    player.close();
    EXPECT_EQ(countOf(player.messages(), VEL_MSG_END_OF_STREAM), 1);
}

TEST_F(RecordedPlayerTest, PlainSeeksStartAtTheKeyFrameAtOrBeforeTheTarget)
{
    // The HLS lesson's 2 s segments each start on a key frame; the MP4 has one
    // every second. Its first picture tells where a seek landed: not on the
    // next key frame, and not on a picture that is none.
    const struct {
        const char* name;
        const char* path;
        int64_t target;
        int64_t key;
    } cases[] = {
        {"HLS, inside a segment", HlsPlaylists::kVod, 4300, 4000},
        {"HLS, at a segment's start", HlsPlaylists::kVod, 6000, 6000},
        {"HLS, in the last segment", HlsPlaylists::kVod, 9900, 8000},
        {"MP4, between key frames", "/keys-every-second.mp4", 2500, 2000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The position is given at creation instead of through a seek while playing, so the first
        // queued picture is already the one the seek landed on, with no earlier pictures ahead of
        // it in the messages.
        RecordedPlayer player(url(c.path), {.startPositionMs = c.target});
        ASSERT_EQ(player.startResult(), 0);
        ASSERT_TRUE(player.messages().waitFor(VEL_MSG_VIDEO_FRAME_QUEUED));
        for (const auto& m : player.messages().messages()) {
            if (m.code == VEL_MSG_VIDEO_FRAME_QUEUED) {
                EXPECT_GE(m.a1, c.key);
                // With 40 ms per picture the window takes in the key frame and the two after it:
                // 4000, 4040 and 4080 for the first case. The next key, at 6000, is far outside.
                // Only the first queued picture counts, hence the break.
                EXPECT_LT(m.a1, c.key + 100);
                break;
            }
        }
    }
}

TEST_F(RecordedPlayerTest, APlainSeekWhileAnExactOneDecodesToItsTargetShowsPictures)
{
    // Slow enough that the exact seek is still decoding up to its target when the plain one comes.
    RecordedPlayer player(url("/slow/index.m3u8"));
    ASSERT_EQ(player.startResult(), 0);
    ASSERT_TRUE(eventually([&] { return player.frames().frames() > 0; }));
    // 5960 is the last picture before the key frame at 6000, the worst case for an exact seek:
    // decoding starts at 4000 and 49 pictures have to be thrown away before one is shown.
    ASSERT_EQ(ZU_ROVAR_Velplayer_SeekTo(player.handle(), 5960, 1), 0);
    ASSERT_TRUE(player.messages().waitFor(VEL_MSG_SEEK_DONE, 1));
    ASSERT_EQ(ZU_ROVAR_Velplayer_SeekTo(player.handle(), 1000, 0), 0);
    ASSERT_TRUE(player.messages().waitFor(VEL_MSG_SEEK_DONE, 2));
    const int64_t framesAtSeek = player.frames().frames();
    ASSERT_TRUE(eventually([&] { return player.frames().frames() > framesAtSeek + 5; }));
    const int64_t at = player.position().positionMs;
    EXPECT_GE(at, 0);
    // If the exact seek's target still held after the plain one, pictures up to 5960 would be
    // withheld and the first positions would lie beyond this bound. The plain seek itself starts
    // at the key frame at 0.
    EXPECT_LT(at, 4000);
}

TEST_F(RecordedPlayerTest, PausesUntilResumedAndResumesAtOnce)
{
    RecordedPlayer player(url(HlsPlaylists::kVod));
    ASSERT_EQ(player.startResult(), 0);
    ASSERT_TRUE(eventually([&] { return player.frames().frames() > 10; }));

    // 0xFFFFFFFF as the duration pauses until a resume, and a duration of 0 is that resume. Both
    // calls answer 1 on an open player, unlike most exports here, where success is 0.
    EXPECT_EQ(ZU_ROVAR_Velplayer_Pause(player.handle(), 0xFFFFFFFF, 1), 1);
    // What was on its way when the pause came may still arrive; then nothing moves.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const int64_t framesPaused = player.frames().frames();
    const int64_t positionPaused = player.position().positionMs;
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    // One picture of tolerance covers a frame already on its way when the count was taken. The
    // position gets none: it must stand still exactly.
    EXPECT_LE(player.frames().frames(), framesPaused + 1);
    EXPECT_EQ(player.position().positionMs, positionPaused);

    EXPECT_EQ(ZU_ROVAR_Velplayer_Pause(player.handle(), 0, 1), 1);
    ASSERT_TRUE(eventually([&] { return player.frames().frames() > framesPaused + 10; }));
    EXPECT_GT(player.position().positionMs, positionPaused);
}

TEST_F(RecordedPlayerTest, PlaysFromAStartPositionAtTwiceTheRateToTheEnd)
{
    RecordedPlayer player(url(HlsPlaylists::kVod), {.startPositionMs = 6000, .rate = 2.0f});
    ASSERT_EQ(player.startResult(), 0);
    ASSERT_TRUE(player.messages().waitFor(VEL_MSG_AUDIO_START));
    for (const auto& m : player.messages().messages()) {
        if (m.code == VEL_MSG_AUDIO_START) {
            // The bound lies one whole segment below the start position of 6000, so a start from
            // the key frame before it passes too, while audio that began at 0 would fail.
            EXPECT_GE(m.a2, 4000) << "the audio starts at the start position's key frame";
        }
    }
    ASSERT_TRUE(player.messages().waitFor(VEL_MSG_END_OF_STREAM));
    EXPECT_GT(player.frames().frames(), 0);
    const auto at = player.position();
    EXPECT_EQ(at.positionMs, at.durationMs);
    player.close();
    EXPECT_EQ(countOf(player.messages(), VEL_MSG_END_OF_STREAM), 1);
}

// The checks on the segments come first because the test only means something if the HEVC half
// really starts on CRA pictures. With IDR pictures, types 19 and 20, no leading pictures would
// refer back across the change and the hard case would go untested.
TEST_F(RecordedPlayerTest, ALessonThatChangesFromH264ToHevcPlaysEveryPartOfIt)
{
    // The encoder's own GOPs: each HEVC segment starts on a CRA picture (type
    // 21) whose leading pictures refer to the segment before, so a decoder
    // meeting the first one drops those few and starts there.
    for (int i = 0; i < HlsPlaylists::kCodecChangeSegments; ++i) {
        // The first character is cut off because joining a path with one that begins with a slash
        // would discard the root.
        const auto segment = playlists_->root() / HlsPlaylists::hevcSegment(i).substr(1);
        const auto units = vel::test::hevcUnitTypesOfFirstPacket(segment.string());
        ASSERT_NE(std::find(units.begin(), units.end(), 21), units.end()) << "HEVC segment " << i;
        ASSERT_EQ(std::count_if(units.begin(), units.end(), [](int type) { return type == 19 || type == 20; }), 0);
    }
    const struct {
        const char* name;
        const char* path;
    } cases[] = {
        {"with a discontinuity tag", HlsPlaylists::kCodecChange},
        {"without one", HlsPlaylists::kCodecChangeUntagged},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecordedPlayer player(url(c.path));
        ASSERT_EQ(player.startResult(), 0);
        ASSERT_TRUE(player.messages().waitFor(VEL_MSG_END_OF_STREAM, 1, std::chrono::seconds(120)));
        // 150 pictures each side of the change; fed to the H.264 decoder, the
        // HEVC part up to its next parameter sets was lost.
        EXPECT_GE(player.frames().frames(), 285);
        EXPECT_EQ(player.frames().width, 320);
        player.close();
        EXPECT_EQ(countOf(player.messages(), VEL_MSG_RECORDED_PROBE_FAILED), 0);
        EXPECT_EQ(countOf(player.messages(), VEL_MSG_END_OF_STREAM), 1);
    }
}

TEST_F(RecordedPlayerTest, SeeksIntoALessonThatChangesFromH264ToHevcPlayFromTheKeyThereInTheLessonsTime)
{
    // Every 2 s segment holds 50 pictures and starts on a key (an IDR picture,
    // or a CRA picture after the HEVC parameter sets); the HEVC half's own
    // clock runs 12 s ahead of the lesson's.
    constexpr int64_t kSegmentMs = 2000;
    constexpr int64_t kPictureMs = 40;
    struct Seek {
        const char* name;
        int64_t first;  // a seek made before, into the HEVC half, or -1
        int64_t target;
    };
    const Seek seeks[] = {
        {"into the first HEVC segment", -1, 7000},
        {"to the start of the second HEVC segment", -1, 8000},
        {"into the last HEVC segment", -1, 10000},
        {"from the HEVC half back into the H.264 half", 10000, 3000},
    };
    // Seeks, plays to the end and checks what played after the seek.
    const auto seekAndPlay = [](const std::string& address, const Seek& s) {
        RecordedPlayer player(address);
        ASSERT_EQ(player.startResult(), 0);
        ASSERT_TRUE(player.messages().waitFor(VEL_MSG_AUDIO_START));
        int seeksDone = 0;
        // The first seek must really play in the HEVC half before the second is made, so that the
        // way back starts with the HEVC decoder in use.
        if (s.first >= 0) {
            ASSERT_EQ(ZU_ROVAR_Velplayer_SeekTo(player.handle(), static_cast<uint32_t>(s.first), 0), 0);
            ASSERT_TRUE(player.messages().waitFor(VEL_MSG_SEEK_DONE, ++seeksDone));
            const int64_t framesThere = player.frames().frames();
            ASSERT_TRUE(eventually([&] { return player.frames().frames() > framesThere + 10; }));
        }
        ASSERT_EQ(ZU_ROVAR_Velplayer_SeekTo(player.handle(), static_cast<uint32_t>(s.target), 0), 0);
        ASSERT_TRUE(player.messages().waitFor(VEL_MSG_SEEK_DONE, ++seeksDone));
        const int64_t framesAtSeek = player.frames().frames();

        // The position as a host polls it, from the seek to the end.
        std::vector<PackedPosition> positions;
        std::vector<PackedPosition> playing;  // once the pictures after the seek show
        // A failed probe ends the wait as well, so that a broken run is reported by the checks
        // below at once instead of by a timeout.
        const auto ended = [&] {
            return countOf(player.messages(), VEL_MSG_END_OF_STREAM) > 0 ||
                   countOf(player.messages(), VEL_MSG_RECORDED_PROBE_FAILED) > 0;
        };
        // The condition doubles as the sampler: each poll stores a position before it asks whether
        // playback has ended. Samples enter the second list only after more than five new
        // pictures, since earlier ones may still show the seek's target.
        ASSERT_TRUE(eventually([&] {
            const auto at = player.position();
            positions.push_back(at);
            if (player.frames().frames() > framesAtSeek + 5)
                playing.push_back(at);
            return ended();
        }));
        const int64_t shown = player.frames().frames() - framesAtSeek;
        player.close();

        EXPECT_EQ(countOf(player.messages(), VEL_MSG_END_OF_STREAM), 1);
        EXPECT_EQ(countOf(player.messages(), VEL_MSG_RECORDED_PROBE_FAILED), 0);
        for (const auto& m : player.messages().messages()) {
            if (m.code == VEL_MSG_SEEK_DONE) {
                EXPECT_EQ(m.a1, 0);
            }
        }
        ASSERT_FALSE(positions.empty());
        const int64_t duration = positions.front().durationMs;
        ASSERT_GT(duration, 11000);
        // This catches the HEVC half's own clock leaking into the position: 7000 would read as
        // 19000, beyond the duration of about 12000. The duration must not change on the way
        // either.
        for (const auto& at : positions) {
            EXPECT_LE(at.positionMs, at.durationMs);
            EXPECT_EQ(at.durationMs, duration);
        }
        ASSERT_FALSE(playing.empty());
        // Where the seek landed: the key that starts the target's segment, as for any lesson.
        EXPECT_GE(playing.front().positionMs, s.target / kSegmentMs * kSegmentMs - 200);
        EXPECT_LE(playing.front().positionMs, s.target + 1500);
        for (size_t i = 1; i < playing.size(); ++i) {
            EXPECT_GE(playing[i].positionMs, playing[i - 1].positionMs) << "sample " << i;
        }

        // The pictures from the first key at or after the target to the end,
        // decoded at their times in the lesson and shown.
        const int64_t key = (s.target + kSegmentMs - 1) / kSegmentMs * kSegmentMs;
        const int64_t expected = (duration - key) / kPictureMs;
        const auto all = player.messages().messages();
        auto m = all.begin();
        // Skips to just behind the last seek's done message, so that pictures queued earlier are
        // not counted. It cannot run past the end, because that many messages were waited for
        // above.
        for (int done = 0; done < seeksDone; ++m) {
            done += m->code == VEL_MSG_SEEK_DONE ? 1 : 0;
        }
        // A set, so that a picture time queued twice counts once. Times outside the lesson are
        // left out of it, but they still raise the latest time, which is checked on its own.
        std::set<int64_t> decoded;
        int64_t latest = -1;
        for (; m != all.end(); ++m) {
            if (m->code != VEL_MSG_VIDEO_FRAME_QUEUED)
                continue;
            latest = std::max(latest, m->a1);
            if (m->a1 >= key - 200 && m->a1 <= duration)
                decoded.insert(m->a1);
        }
        EXPECT_GE(static_cast<int64_t>(decoded.size()), expected * 9 / 10) << "of " << expected;
        EXPECT_LE(latest, duration + 200) << "the last picture's time";
        EXPECT_GE(shown, expected * 9 / 10) << "of " << expected;
    };
    for (const char* path : {HlsPlaylists::kCodecChange, HlsPlaylists::kCodecChangeUntagged}) {
        for (const auto& s : seeks) {
            SCOPED_TRACE(std::string(path) + ": " + s.name);
            // A failed ASSERT leaves only the lambda, so the remaining seeks and the other
            // playlist are still run.
            seekAndPlay(url(path), s);
        }
    }
}

TEST_F(RecordedPlayerTest, AVideoThatCannotBeDecodedEndsWithAnErrorNotANormalEnd)
{
    const struct {
        const char* name;
        const char* path;
    } cases[] = {
        {"MPEG-2 after the change: no picture from many packets over seconds", HlsPlaylists::kCodecUnknown},
        {"HEVC without parameter sets after the change: no picture up to the end, from fewer packets",
         HlsPlaylists::kCodecChangeNoParameterSets},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecordedPlayer player(url(c.path), {.rate = 2.0f});
        ASSERT_EQ(player.startResult(), 0);
        ASSERT_TRUE(player.messages().waitFor(VEL_MSG_RECORDED_PROBE_FAILED, 1, std::chrono::seconds(120)));
        // At twice the speed pictures are dropped whenever others wait, so how many
        // show depends on the machine's load.
        EXPECT_GT(player.frames().frames(), 0) << "the H.264 half plays";
        // The sound plays on to the lesson's end; the picture stays frozen, and the
        // failure stands as the playback's ending.
        ASSERT_TRUE(eventually([&] {
            // The clock has to reach the end although the picture is frozen, so the wait is for
            // the position and not for a message: no normal end will come.
            const auto at = player.position();
            return at.durationMs > 0 && at.positionMs >= at.durationMs - 500;
        }, std::chrono::seconds(120)));
        // Gives a wrong second ending time to arrive before the counts below, which would
        // otherwise pass simply by looking too soon.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        EXPECT_EQ(countOf(player.messages(), VEL_MSG_END_OF_STREAM), 0);
        EXPECT_EQ(countOf(player.messages(), VEL_MSG_RECORDED_ENDED_EARLY), 0);
        EXPECT_EQ(countOf(player.messages(), VEL_MSG_RECORDED_PROBE_FAILED), 1);
    }
}

TEST_F(RecordedPlayerTest, AForbiddenSegmentEndsPlaybackEarly)
{
    RecordedPlayer player(url(HlsPlaylists::kExpired));
    ASSERT_EQ(player.startResult(), 0);
    ASSERT_TRUE(player.messages().waitFor(VEL_MSG_RECORDED_ENDED_EARLY));
    // The early ending can be reported while the first segment is still waiting to be shown, so
    // the pictures are waited for and not just counted.
    ASSERT_TRUE(eventually([&] { return player.frames().frames() > 0; })) << "the first segment still plays";
    EXPECT_EQ(player.close(), 0);
    EXPECT_EQ(countOf(player.messages(), VEL_MSG_RECORDED_ENDED_EARLY), 1);
}

// Keeps the flag of every buffering record (-996): the record lives only during the call.
struct BufferingFlags {
    // Copies the values out of the record while the call lasts, then passes every message on to an
    // ordinary recorder with that recorder's own user value. The lock covers only the copying and
    // is released before the message is passed on.
    static void callback(int64_t handle, int64_t code, int64_t a1, int64_t a2, int64_t user)
    {
        auto* self = reinterpret_cast<BufferingFlags*>(user);
        if (code == VEL_MSG_RECORDED_BUFFERING) {
            const auto* record = reinterpret_cast<const BufferingInfo*>(a1);
            std::lock_guard lock(self->mutex);
            self->flags.push_back(record->buffering);
            self->durationMs = record->durationMs;
        }
        MessageRecorder::callback(handle, code, a1, a2, self->messages.user());
    }
    // True once the flags went 1, 0 and 1 again: a start, an end and a rebuffering.
    bool rebuffered()
    {
        std::lock_guard lock(mutex);
        int stage = 0;
        for (int64_t flag : flags) {
            if ((stage % 2 == 0) == (flag == 1))
                ++stage;
        }
        return stage >= 3;
    }
    std::mutex mutex;
    std::vector<int64_t> flags;
    int64_t durationMs = 0;
    MessageRecorder messages;
};

TEST_F(RecordedPlayerTest, ASlowDownloadBuffersAndRebuffers)
{
    BufferingFlags buffering;
    RecordedPlayer player(url("/slow/index.m3u8"), {.start = false});
    // Set before play, because the first buffering record belongs to the start of playback and the
    // check on the first flag relies on it.
    ZU_ROVAR_Velplayer_SetMsgCallBack(&BufferingFlags::callback, reinterpret_cast<int64_t>(&buffering),
                                      player.handle());
    ASSERT_EQ(player.play(), 0);
    ASSERT_TRUE(eventually([&] { return buffering.rebuffered(); }));
    EXPECT_GT(player.frames().frames(), 0);
    // The player is still open and may add flags while they are read. As the last local declared,
    // the lock is released before the player is destroyed, so a callback during the close does not
    // wait on it.
    std::lock_guard lock(buffering.mutex);
    EXPECT_EQ(buffering.flags.front(), 1) << "playing starts by buffering";
    EXPECT_EQ(buffering.durationMs, 10000);
}

}  // namespace
