// The player through its exports, fed by writeStream with media made by the ffmpeg command.
#include "player_fixture.h"
#include "stream_frames.h"
#include "video/demuxed_video.h"

#include <kelvo_testing/fixtures.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vel {
namespace {

using test::MessageRecorder;
using test::StreamFrames;
using test::StreamInputPlayer;

// Messages of the audio thread and of the buffering reports, which any path may send.
bool sentByOtherPaths(int64_t code)
{
    // The display-size check in the buffering test steps back over these codes. A code that
    // another thread can send must be listed here, or that check would pass or fail depending on
    // how the threads happen to interleave.
    return code == VEL_MSG_AUDIO_START || code == VEL_MSG_BUFFERING_START || code == VEL_MSG_BUFFERING_END ||
           code == VEL_MSG_BACKGROUND_BUFFERING;
}

// One second at 25 fps gives the 25 frames that the RGBA test asserts before it compares anything,
// so a change of rate or duration here has to be matched there.
kelvo::testing::MediaSpec videoClip(const char* name, const char* extension, const char* size,
                                   std::vector<std::string> encoding)
{
    // ffmpeg applies options to the file that follows them. The lavfi options therefore stand
    // before `-i`, and the caller's encoder options are appended after the input so that they act
    // on the output.
    std::vector<std::string> args = {"-f", "lavfi", "-i", std::string("testsrc=size=") + size + ":rate=25:duration=1"};
    args.insert(args.end(), encoding.begin(), encoding.end());
    return {name, extension, args};
}

// The index of the reference frame closest to `pixels`, with its difference.
std::pair<size_t, test::Difference> closestReference(const std::string& pixels, const std::vector<std::string>& reference)
{
    // A linear scan with a strict comparison, so of equally close references the earliest wins.
    // With no references the result is index 0 with a mean of 1e9, which fails the caller's limit
    // of 0.5.
    size_t best = 0;
    test::Difference bestDifference;
    bestDifference.mean = 1e9;
    for (size_t i = 0; i < reference.size(); ++i) {
        const test::Difference d = test::compare(pixels, reference[i]);
        if (d.mean < bestDifference.mean) {
            best = i;
            bestDifference = d;
        }
    }
    return {best, bestDifference};
}

// Each clip is decoded twice, once by the player and once into reference frames, and each
// delivered picture is matched to its nearest reference. The match yields both the pixel error and
// the source index, and the index shows the order without relying on time stamps.
TEST(PlayerCore, HostFedVideoReachesTheFrameCallbackAsFfmpegsRgba)
{
    struct Case {
        const char* name;
        kelvo::testing::MediaSpec media;
    };
    const std::vector<Case> cases = {
        {"H.264, even, limited range",
         videoClip("player-rgba-even", "ts", "320x240", {"-c:v", "libx264", "-pix_fmt", "yuv420p"})},
        {"H.264, even, full range",
         videoClip("player-rgba-full", "ts", "320x240",
                   {"-vf", "scale=out_range=full", "-color_range", "pc", "-pix_fmt", "yuvj420p", "-c:v", "libx264"})},
        // Odd sizes in 4:2:0 need a codec that allows them.
        {"MJPEG, odd, full range",
         videoClip("player-rgba-odd", "avi", "321x241", {"-c:v", "mjpeg", "-pix_fmt", "yuvj420p", "-q:v", "2"})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto file = kelvo::testing::fixture(c.media);
        const StreamFrames stream = test::readStreamFrames(file);
        const auto reference = test::referenceRgbaFrames(file, stream.width, stream.height);
        ASSERT_EQ(reference.size(), 25u);

        StreamInputPlayer player(1);
        ASSERT_EQ(player.startResult(), 0);
        EXPECT_EQ(test::writeAll(player.handle(), stream), 0);
        // Waiting for 20 of the 25 frames leaves room for pacing to drop some. The loop below
        // walks the collector's list directly, so the player is closed before it and not while
        // pictures may still be appended.
        ASSERT_TRUE(player.frames().waitFor(20));
        player.close();

        // Frames may be dropped by pacing, never reordered or altered.
        int64_t previous = -1;
        for (size_t i = 0; i < player.frames().frames.size(); ++i) {
            const auto& frame = player.frames().frames[i];
            ASSERT_EQ(frame.width, stream.width);
            ASSERT_EQ(frame.height, stream.height);
            const auto [index, d] = closestReference(frame.pixels, reference);
            // Two limits are needed: the mean catches an error spread over the whole picture, such
            // as a wrong colour range, while the share catches a few strongly wrong pixels that
            // the mean would average away.
            EXPECT_LT(d.mean, 0.5) << "frame " << i;
            EXPECT_LT(d.shareAbove4, 0.001) << "frame " << i << " max " << d.maximum;
            // Starting from -1 lets reference 0 be the first match. Matches 0, 1, 3 pass with
            // frame 2 dropped; 0, 1, 1 fails as a repeat and 0, 2, 1 as a reordering.
            EXPECT_GT(static_cast<int64_t>(index), previous) << "frame " << i;
            previous = static_cast<int64_t>(index);
        }
    }
}

// The test writes one copy of the stream, lets it run dry, then writes more and checks the
// recorded messages as a whole. Most checks on messages come after the last wait, because the
// order across threads is only partly fixed.
TEST(PlayerCore, AudioAndVideoStartAfterBufferingAndBufferAgainWhenTheSenderStalls)
{
    const StreamFrames stream = test::readStreamFrames(test::avTransportStream(2));
    StreamInputPlayer player;
    ASSERT_EQ(player.startResult(), 0);
    EXPECT_EQ(test::writeAll(player.handle(), stream), 0);
    ASSERT_TRUE(player.messages().waitFor(VEL_MSG_AUDIO_START));
    ASSERT_TRUE(player.frames().waitFor(1));

    VelMediaInfo info{};
    ZU_ROVAR_Velplayer_getMediaInfo(player.handle(), &info);
    EXPECT_EQ(info.width, 320);
    EXPECT_EQ(info.height, 240);
    ASSERT_NE(info.videoCodec, nullptr);
    EXPECT_STREQ(info.videoCodec, "h264");
    int32_t audioInfo[2] = {};
    EXPECT_EQ(ZU_ROVAR_Velplayer_getAudioInfo(player.handle(), audioInfo), 0);
    EXPECT_EQ(audioInfo[0], 44100);
    EXPECT_EQ(audioInfo[1], 2);

    // The sender stops: once the audio has run out the player buffers again,
    // now for a longer cache (3 s), and enough new data ends that. Only a
    // start after the audio began is that one; data written before the audio
    // thread first looks ends the buffering without a first start.
    ASSERT_TRUE(player.messages().waitForAfter(VEL_MSG_BUFFERING_START, VEL_MSG_AUDIO_START));
    // Counted after the new buffering has started and before more data is written, so waiting for
    // one more end means the end of this buffering. A plain wait would be satisfied by an end from
    // the start of playback.
    const auto endsBefore = player.messages().codes({VEL_MSG_BUFFERING_END}).size();
    // The copies are stamped 2000 and 4000 later so that time keeps rising after the first one.
    // Together they add about 4 s, which exceeds the 3 s cache; a single 2 s copy would not.
    EXPECT_EQ(test::writeAll(player.handle(), stream, 2000), 0);
    EXPECT_EQ(test::writeAll(player.handle(), stream, 4000), 0);
    ASSERT_TRUE(player.messages().waitFor(VEL_MSG_BUFFERING_END, static_cast<int>(endsBefore) + 1));

    // Starts and ends alternate and the last is an end. Both paths may report
    // the same end (the video path does while no audio has come yet), so
    // repeats of one message count once; and data written faster than the
    // audio thread first looks may be reported buffered before any start.
    auto buffering = player.messages().codes({VEL_MSG_BUFFERING_START, VEL_MSG_BUFFERING_END});
    // Repeats are collapsed before a leading end is dropped. END, END, START, END, END becomes
    // END, START, END and then START, END. In the other order, one of the two leading ends would
    // stay at the front and break the alternation check.
    buffering.erase(std::unique(buffering.begin(), buffering.end()), buffering.end());
    if (!buffering.empty() && buffering.front() == VEL_MSG_BUFFERING_END)
        buffering.erase(buffering.begin());
    ASSERT_GE(buffering.size(), 2u);
    EXPECT_EQ(buffering.back(), VEL_MSG_BUFFERING_END);
    for (size_t i = 0; i < buffering.size(); ++i)
        EXPECT_EQ(buffering[i], i % 2 == 0 ? VEL_MSG_BUFFERING_START : VEL_MSG_BUFFERING_END) << "message " << i;

    const auto firstAudio =
        std::find_if(stream.frames.begin(), stream.frames.end(), [](const auto& f) { return !f.video(); });
    bool sawAudioStart = false;
    bool sawSize = false;
    size_t audioStarts = 0;
    // `auto` makes a copy here. The player is still open and may record more messages, so the loop
    // and its backward steps work on a list that cannot change under them.
    const auto messages = player.messages().messages();
    for (size_t i = 0; i < messages.size(); ++i) {
        const auto& m = messages[i];
        if (m.code == VEL_MSG_AUDIO_START) {
            ++audioStarts;
            sawAudioStart = true;
            // `a1` is 1 because this stream carries video as well, and `a2` is compared with the
            // first audio frame as written, not with the first frame of the stream, which may be
            // video.
            EXPECT_EQ(m.a1, 1) << "video was queued";
            EXPECT_EQ(m.a2, firstAudio->pts) << "the first audio packet's time";
        }
        if (m.code == VEL_MSG_DISPLAY_SIZE) {
            sawSize = true;
            EXPECT_EQ(m.a1, 320);
            EXPECT_EQ(m.a2, 240);
            // The audio thread and the buffering reports interleave freely
            // with the video thread's messages: only the video's own order holds.
            size_t previous = i;
            // For PICTURE_SIZE_CHANGED, AUDIO_START, DISPLAY_SIZE at indexes 4, 5, 6, `previous`
            // goes from 6 to 5 and stops, because index 4 is not a code of another path. The
            // message checked is then the one at `previous - 1`, index 4.
            while (previous > 0 && sentByOtherPaths(messages[previous - 1].code))
                --previous;
            // `previous` is unsigned, so reading `previous - 1` at 0 would wrap round to a huge
            // index. The assertion ends the test before that.
            ASSERT_GT(previous, 0u);
            EXPECT_EQ(messages[previous - 1].code, VEL_MSG_PICTURE_SIZE_CHANGED);
        }
    }
    EXPECT_TRUE(sawAudioStart);
    EXPECT_EQ(audioStarts, 1u);
    EXPECT_TRUE(sawSize);
    const auto frameMessages = player.messages().codes({VEL_MSG_VIDEO_FRAME_QUEUED});
    EXPECT_GE(frameMessages.size(), 1u);

    // The fixture clears its handle in this call, so the close in its destructor does nothing. The
    // recorder belongs to the fixture and outlives the close, which is why the final message can
    // still be read.
    EXPECT_EQ(player.close(), 0);
    const auto last = player.messages().messages().back();
    EXPECT_EQ(last.code, VEL_MSG_PLAYER_DESTROYED);
}

TEST(PlayerCore, PauseResumeAndSeekFollowTheirRules)
{
    const StreamFrames stream = test::readStreamFrames(test::avTransportStream(2));
    StreamInputPlayer player;
    const int64_t h = player.handle();
    EXPECT_EQ(test::writeAll(h, stream), 0);
    ASSERT_TRUE(player.frames().waitFor(3));

    struct Step {
        const char* what;
        uint32_t pause;
        uint32_t withAudio;
        int64_t expected;
    };
    // The steps share one player and depend on their order: 1 answers a real change of state, -1 a
    // refusal or a state already reached. The refused first pause leaves the player playing, so
    // the resume after it has nothing to do and returns -1.
    const std::vector<Step> steps = {
        {"pause without audio is refused", 1, 0, -1},
        {"resume while playing", 0, 1, -1},
        {"pause", 1, 1, 1},
        {"pause again", 1, 1, -1},
        {"resume", 0, 1, 1},
        {"resume again", 0, 1, -1},
    };
    for (const auto& step : steps)
        EXPECT_EQ(ZU_ROVAR_Velplayer_Pause(h, step.pause, step.withAudio), step.expected) << step.what;
    // The last step left the player playing, so both calls change the state and return 1. The pair
    // ends in playing again, which the later wait for frames depends on.
    EXPECT_EQ(ZU_ROVAR_Velplayer_PauseMs(h, 1), 1);
    EXPECT_EQ(ZU_ROVAR_Velplayer_PauseMs(h, 0), 1);

    const int64_t position = ZU_ROVAR_Velplayer_Position(h);
    EXPECT_GE(position, 0);
    EXPECT_LE(position, 2000);

    // A seek empties the queues and waits for the next key frame.
    EXPECT_EQ(ZU_ROVAR_Velplayer_SeekTo(h, 0, 0), 0);
    PlayerStatus status{};
    ZU_ROVAR_Velplayer_getStatus(h, &status);
    // This thread is the only writer and has written nothing since the seek, so the queues cannot
    // have been refilled and exact zeros can be expected.
    EXPECT_EQ(status.videoPackets, 0);
    EXPECT_EQ(status.audioPackets, 0);
    EXPECT_EQ(status.streamType, 2);
    EXPECT_EQ(status.recorded, 0);
    // The first video frame that is not a key frame. A delta frame needs earlier pictures to
    // decode, and the seek discarded them, so writing it must be refused with -1.
    const auto& delta = stream.frames[std::distance(
        stream.frames.begin(), std::find_if(stream.frames.begin(), stream.frames.end(),
                                            [](const auto& f) { return f.video() && !f.key; }))];
    EXPECT_EQ(ZU_ROVAR_Velplayer_writeStream(h, 1, delta.bytes.data(), static_cast<int32_t>(delta.bytes.size()),
                                             5000, 5000, 0, nullptr),
              -1);
    // Taken before the new data is written, so pictures delivered before the seek do not satisfy
    // the wait. With 12 frames so far, the wait ends at 15.
    const size_t before = player.frames().count();
    EXPECT_EQ(test::writeAll(h, stream, 5000), 0);
    EXPECT_TRUE(player.frames().waitFor(before + 3)) << "playback goes on after the seek";

    // Closed: pause answers the unknown handle.
    player.close();
    // `h` is a copy made at the start; the fixture's own handle is 0 after the close, so asking it
    // again would test a different value.
    EXPECT_EQ(ZU_ROVAR_Velplayer_Pause(h, 1, 1), -1001);
}

// Counts the PCM the player hands to its tap.
struct PcmCounter {
    // A static function, because the player takes a plain function pointer; the counter's address
    // travels through the integer `user`. The total is atomic because the test's thread reads it
    // while the player may still be adding to it.
    static void callback(int64_t user, int32_t, int32_t, const void*, int32_t length, int64_t, int32_t)
    {
        reinterpret_cast<PcmCounter*>(user)->bytes += length;
    }
    std::atomic<int64_t> bytes{0};
};

// Writes only the audio frames to a type 0 player, lets them play out and returns the PCM bytes
// that reached the tap. The tap and the rate are set before the first write, so no sound escapes
// the count or plays at another rate.
int64_t pcmBytesAtRate(const StreamFrames& stream, float rate)
{
    StreamInputPlayer player(0);
    PcmCounter counter;
    ZU_ROVAR_Velplayer_setAudioSourceCallback(player.handle(), &PcmCounter::callback,
                                              reinterpret_cast<int64_t>(&counter), 0, nullptr, 0);
    ZU_ROVAR_Velplayer_setPlayBackRate(player.handle(), rate);
    for (const auto& f : stream.frames)
        if (!f.video())
            ZU_ROVAR_Velplayer_writeStream(player.handle(), 3, f.bytes.data(), static_cast<int32_t>(f.bytes.size()),
                                           f.pts, f.dts, 1, nullptr);
    // Played out: the audio path runs dry and buffers again.
    const testing::AssertionResult ranDry = player.messages().waitForAfter(VEL_MSG_BUFFERING_START, VEL_MSG_AUDIO_START);
    // gtest's fatal assertions work only in functions returning void, so the failure is added by
    // hand. The -1 also makes the caller's checks fail, for either rate.
    if (!ranDry) {
        ADD_FAILURE() << ranDry.message();
        return -1;
    }
    // The close comes before the read so that the returned count is final.
    player.close();
    return counter.bytes.load();
}

TEST(PlayerCore, DoubleRateHalvesThePcmPlayed)
{
    const StreamFrames stream = test::readStreamFrames(test::avTransportStream(2));
    const int64_t normal = pcmBytesAtRate(stream, 1.0f);
    const int64_t fast = pcmBytesAtRate(stream, 2.0f);
    ASSERT_GT(normal, 0);
    // At double speed the same sound needs half the samples. The tolerance accepts ratios from 0.4
    // to 0.6: for 350000 bytes at normal rate, 140000 to 210000 at double rate.
    EXPECT_NEAR(static_cast<double>(fast) / static_cast<double>(normal), 0.5, 0.1);
}

// The PCM a host-fed player of sound and pictures plays for `stream` at 2.0,
// with `later` set once its sound has started: -1 when its sound does not
// settle (no more comes for a second) within 30 s.
int64_t pcmBytesWithALaterRate(const StreamFrames& stream, float later)
{
    StreamInputPlayer player;
    PcmCounter counter;
    ZU_ROVAR_Velplayer_setAudioSourceCallback(player.handle(), &PcmCounter::callback,
                                              reinterpret_cast<int64_t>(&counter), 0, nullptr, 0);
    ZU_ROVAR_Velplayer_setPlayBackRate(player.handle(), 2.0f);
    EXPECT_EQ(test::writeAll(player.handle(), stream), 0);
    if (!player.messages().waitFor(VEL_MSG_AUDIO_START))
        return -1;
    // A `later` of 0 means no second call, so the sound stays at 2.0 throughout. That run supplies
    // the baseline for the refused rates.
    if (later != 0.0f)
        ZU_ROVAR_Velplayer_setPlayBackRate(player.handle(), later);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // No byte count equals -1, so the first pass always records a value and starts the quiet
    // period. After that each change restarts it, and only a full second without new PCM counts as
    // the end of the sound.
    int64_t seen = -1;
    auto quietSince = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() < deadline) {
        const int64_t now = counter.bytes.load();
        if (now != seen) {
            seen = now;
            quietSince = std::chrono::steady_clock::now();
        } else if (std::chrono::steady_clock::now() - quietSince >= std::chrono::seconds(1)) {
            // ctest's timeout catches a close that never returns.
            EXPECT_EQ(player.close(), 0);
            return seen;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return -1;
}

TEST(PlayerCore, RatesOutsideTheTimeStretchersRangeAreRefusedWhilePlaying)
{
    const StreamFrames stream = test::readStreamFrames(test::avTransportStream(2));
    const int64_t atTwice = pcmBytesWithALaterRate(stream, 0.0f);
    ASSERT_GT(atTwice, 0);
    // An accepted rate would show in the byte count. At 0.05 the rest of the sound would take 40
    // times the samples it takes at 2.0 (2.0 / 0.05), and a far smaller rate might not settle
    // within 30 s and would return -1. At 100 the rest would almost vanish, pulling the ratio
    // below 0.85.
    for (const float rate : {1e-6f, 3e-4f, 1e-3f, 0.05f, 100.0f, 1e6f}) {
        SCOPED_TRACE(rate);
        // Refused: the sound of the rest plays at 2.0, and the player closes.
        const int64_t played = pcmBytesWithALaterRate(stream, rate);
        ASSERT_GT(played, 0) << "the sound did not come to its end";
        EXPECT_NEAR(static_cast<double>(played) / static_cast<double>(atTwice), 1.0, 0.15);
    }
}

TEST(PlayerCore, StreamAudioFormatComesFromItsParametersOrATrialDecode)
{
    const StreamFrames stream = test::readStreamFrames(test::avTransportStream(2));
    const auto audio = std::find_if(stream.frames.begin(), stream.frames.end(), [](const auto& f) { return !f.video(); });
    ASSERT_NE(audio, stream.frames.end());
    // An ADTS frame starts with twelve set bits, which a run of 0x11 bytes never contains, so no
    // audio format can be found in this data.
    const std::string garbage(64, '\x11');
    // A rate different from the stream's 44100, so the result shows whether the format came from
    // the parameters or from the audio.
    const AudioParams fortyEight{48000, 2};
    struct Case {
        const char* name;
        // A reference, not a copy: the strings must outlive the table, as `garbage` and the frames
        // of `stream` do.
        const std::string& bytes;
        const AudioParams* params;
        int64_t expectedWrite;
        int32_t expectedRate;
        int32_t expectedChannels;
    };
    const std::vector<Case> cases = {
        {"ADTS frame, no parameters: decoded to find the format", audio->bytes, nullptr, 0, 44100, 2},
        {"parameters given: taken without decoding", garbage, &fortyEight, 0, 48000, 2},
        {"undecodable frame, no parameters: no audio", garbage, nullptr, -1, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new player for each case, so a format found by one case cannot answer for the next.
        StreamInputPlayer player;
        EXPECT_EQ(ZU_ROVAR_Velplayer_writeStream(player.handle(), 3, c.bytes.data(),
                                                 static_cast<int32_t>(c.bytes.size()), 0, 0, 1, c.params),
                  c.expectedWrite);
        int32_t info[2] = {};
        // An expected rate of 0 marks the case without audio. There the query must return its
        // error code, and a key frame is written because video decoding has to begin with one.
        if (c.expectedRate == 0) {
            EXPECT_EQ(ZU_ROVAR_Velplayer_getAudioInfo(player.handle(), info), VEL_ERR_NO_AUDIO_INFO);
            // Video goes on without the audio.
            const auto key = std::find_if(stream.frames.begin(), stream.frames.end(),
                                          [](const auto& f) { return f.video() && f.key; });
            EXPECT_EQ(ZU_ROVAR_Velplayer_writeStream(player.handle(), 1, key->bytes.data(),
                                                     static_cast<int32_t>(key->bytes.size()), 0, 0, 1, nullptr),
                      0);
        } else {
            EXPECT_EQ(ZU_ROVAR_Velplayer_getAudioInfo(player.handle(), info), 0);
            EXPECT_EQ(info[0], c.expectedRate);
            EXPECT_EQ(info[1], c.expectedChannels);
        }
    }
}

TEST(PlayerCore, ClosingTheLastPlayerWhileItsAudioPlaysReturns)
{
    const StreamFrames stream = test::readStreamFrames(test::avTransportStream(2));
    StreamInputPlayer player;
    EXPECT_EQ(test::writeAll(player.handle(), stream), 0);
    // Without this wait the close could come before any sound had started, and the test would not
    // cover a close during playback.
    ASSERT_TRUE(player.messages().waitFor(VEL_MSG_AUDIO_START));
    // ctest's timeout catches a close that never returns.
    EXPECT_EQ(player.close(), 0);
    EXPECT_EQ(player.messages().messages().back().code, VEL_MSG_PLAYER_DESTROYED);
}

TEST(PlayerCore, PreviewReplaysItsFirstSecondAndIgnoresAudio)
{
    const StreamFrames stream = test::readStreamFrames(test::avTransportStream(2));
    StreamInputPlayer player;
    // The preview has to be set before the first write, since it decides how each packet is
    // treated from then on.
    ZU_ROVAR_Velplayer_setPreviewDuration(player.handle(), 1000);
    // Audio is refused while the preview collects video; once it has its
    // second, every packet is dropped quietly.
    int refusedVideo = 0;
    for (const auto& f : stream.frames) {
        const int64_t result = ZU_ROVAR_Velplayer_writeStream(player.handle(), f.type, f.bytes.data(),
                                                              static_cast<int32_t>(f.bytes.size()), f.pts, f.dts,
                                                              f.key, nullptr);
        // Only refused video is counted. An audio write may return -1 while the preview is
        // collecting, and that is expected here.
        refusedVideo += f.video() && result != 0 ? 1 : 0;
    }
    EXPECT_EQ(refusedVideo, 0);
    ASSERT_TRUE(player.messages().waitFor(VEL_MSG_PREVIEW_WRAPPED));
    PlayerStatus status{};
    ZU_ROVAR_Velplayer_getStatus(player.handle(), &status);
    EXPECT_EQ(status.audioPackets, 0);
    // Packets remain even after the replay has wrapped, because the preview keeps its video to
    // play it again. The cached span must still fit the 1000 ms that were set.
    EXPECT_GT(status.videoPackets, 0);
    EXPECT_LE(status.videoCachedMs, 1000);
    EXPECT_TRUE(player.messages().codes({VEL_MSG_AUDIO_START}).empty());
}

TEST(PlayerCore, BufferingAfterTheSenderSaidItWentIntoTheBackgroundIsReported)
{
    const StreamFrames stream = test::readStreamFrames(test::avTransportStream(2));
    StreamInputPlayer player;
    EXPECT_EQ(test::writeAll(player.handle(), stream), 0);
    // The sender's last word: an H.264 unit of type 17, "going into the background".
    const uint8_t marker[] = {0, 0, 1, 17, 0};
    EXPECT_EQ(ZU_ROVAR_Velplayer_writeStream(player.handle(), 1, marker, sizeof marker, 2100, 2100, 0, nullptr), 0);
    ASSERT_TRUE(player.messages().waitFor(VEL_MSG_BACKGROUND_BUFFERING));
    // The report comes just before the buffering it explains.
    auto codes = player.messages().codes({VEL_MSG_BACKGROUND_BUFFERING, VEL_MSG_BUFFERING_START});
    // The expected start is found by counting. For START, BACKGROUND, START the report is at index
    // 1 with one start before it, so the test waits for a second start. The list is then fetched
    // again, because the first copy may end at the report, and index 2 is checked.
    const auto at = std::find(codes.begin(), codes.end(), VEL_MSG_BACKGROUND_BUFFERING) - codes.begin();
    const auto startsBefore = std::count(codes.begin(), codes.begin() + at, VEL_MSG_BUFFERING_START);
    ASSERT_TRUE(player.messages().waitFor(VEL_MSG_BUFFERING_START, static_cast<int>(startsBefore) + 1));
    codes = player.messages().codes({VEL_MSG_BACKGROUND_BUFFERING, VEL_MSG_BUFFERING_START});
    ASSERT_LT(static_cast<size_t>(at + 1), codes.size());
    EXPECT_EQ(codes[static_cast<size_t>(at + 1)], VEL_MSG_BUFFERING_START);
}

// Log lines of the engine (its log callback is process-wide).
struct LogLines {
    static inline std::mutex mutex;
    static inline std::vector<std::string> lines;
    static void sink(int32_t, const char* text, int64_t length)
    {
        std::lock_guard lock(mutex);
        // The text is taken by its length and not by a terminator; a length of zero or less is
        // stored as an empty line.
        lines.emplace_back(text, length > 0 ? static_cast<size_t>(length) : 0);
    }
    static bool contains(const std::string& needle)
    {
        std::lock_guard lock(mutex);
        return std::any_of(lines.begin(), lines.end(),
                           [&](const std::string& line) { return line.find(needle) != std::string::npos; });
    }
    static void clear()
    {
        std::lock_guard lock(mutex);
        lines.clear();
    }
};

// Each case plays the same stream with only the video's stamps moved, and the chosen skip level is
// read from the engine's log, which is switched on before the first player opens and off again at
// the end.
TEST(PlayerCore, SkipLevelsFollowHowFarTheVideoLagsBehindTheAudio)
{
    const StreamFrames stream = test::readStreamFrames(test::avTransportStream(2));
    ZU_ROVAR_Velplayer_setLogCallBack(&LogLines::sink);
    ZU_ROVAR_Velplayer_setLog(1, 0);
    struct Case {
        const char* name;
        // Added to both pts and dts of the video, which keeps their difference. With -1000, a
        // picture written beside audio stamped 1500 carries 500 and so is already a second late.
        int64_t videoShift;
        bool heaviestSkip;
    };
    const std::vector<Case> cases = {
        {"video in step with the audio", 0, false},
        {"video a second behind the audio", -1000, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The log lines are shared by all players, so a level 3 line from an earlier case would
        // otherwise be found again in this one.
        LogLines::clear();
        StreamInputPlayer player;
        for (const auto& f : stream.frames) {
            const int64_t shift = f.video() ? c.videoShift : 0;
            ZU_ROVAR_Velplayer_writeStream(player.handle(), f.type, f.bytes.data(),
                                           static_cast<int32_t>(f.bytes.size()), f.pts + shift, f.dts + shift, f.key,
                                           nullptr);
        }
        // Played out: the audio has run dry.
        ASSERT_TRUE(player.messages().waitForAfter(VEL_MSG_BUFFERING_START, VEL_MSG_AUDIO_START));
        player.close();
        // Searched only after the close, when playback has ended; the first case expects the line
        // to be absent, which an earlier look could not establish.
        EXPECT_EQ(LogLines::contains("VELPLAYER_SKIP_LEVEL3"), c.heaviestSkip);
    }
    ZU_ROVAR_Velplayer_setLog(0, 0);
    ZU_ROVAR_Velplayer_setLogCallBack(nullptr);
}

struct Reports {
    static void bandwidth(int64_t, int64_t videoBytes, int64_t audioBytes, int64_t videoFrames, int64_t audioFrames,
                          int64_t, int64_t, int64_t, int64_t, int64_t ctx)
    {
        auto* self = reinterpret_cast<Reports*>(ctx);
        std::lock_guard lock(self->mutex);
        if (videoFrames > 0 && audioFrames > 0 && videoBytes > 0 && audioBytes > 0)
            self->bandwidthWithData = true;
        self->changed.notify_all();
    }
    // The play-state callback has no context argument, unlike the bandwidth one, so it finds its
    // object through this pointer. It must be set before the callback is registered and stay valid
    // until the player is closed.
    static inline Reports* current = nullptr;
    static void playState(int64_t, int64_t time, int64_t video, int64_t audio)
    {
        std::lock_guard lock(current->mutex);
        // An empty report counts only after one with data. For -1, -1, -1, then 1200, 3, 5, then
        // -1, -1, -1, the first is ignored, the second sets `stateWithData` and the third sets
        // `emptyAfterData`.
        if (time > 0 && video >= 0 && audio >= 0)
            current->stateWithData = true;
        else if (current->stateWithData && time == -1 && video == -1 && audio == -1)
            current->emptyAfterData = true;
        current->changed.notify_all();
    }
    std::mutex mutex;
    std::condition_variable changed;
    bool bandwidthWithData = false;
    bool stateWithData = false;
    bool emptyAfterData = false;
};

// The stream is written once and then nothing more, so the same run yields intervals with data
// and, later, an empty one. `reports` is declared before the player and is therefore destroyed
// after it.
TEST(PlayerCore, ReportersAverageTheIntakeAndReportAnEmptyInterval)
{
    const StreamFrames stream = test::readStreamFrames(test::avTransportStream(2));
    Reports reports;
    Reports::current = &reports;
    StreamInputPlayer player;
    EXPECT_EQ(ZU_ROVAR_Velplayer_SetBDCallBack(player.handle(), 5, &Reports::bandwidth,
                                               reinterpret_cast<int64_t>(&reports)),
              0);
    EXPECT_EQ(ZU_ROVAR_Velplayer_SetPXPlayStateCallBack(player.handle(), 1, &Reports::playState), 0);
    EXPECT_EQ(test::writeAll(player.handle(), stream), 0);
    std::unique_lock lock(reports.mutex);
    // The wait releases the mutex while it sleeps, so the callbacks can set their flags; the
    // condition is checked again at each notification.
    EXPECT_TRUE(reports.changed.wait_for(lock, std::chrono::seconds(30), [&] {
        return reports.bandwidthWithData && reports.emptyAfterData;
    }));
    // Unlocked before the close, because a callback still under way needs this mutex to finish.
    // `current` is cleared only after the close, since the play-state callback uses it without a
    // check.
    lock.unlock();
    player.close();
    Reports::current = nullptr;
}

}  // namespace
}  // namespace vel
