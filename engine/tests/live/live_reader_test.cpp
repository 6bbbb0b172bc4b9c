// The live reader through the exports, against real peers: nginx's RTMP module
// fed by ffmpeg, an ffmpeg HTTP-FLV listener, nginx serving files and a live
// HLS playlist, a listener that never answers and a closed port.
#include "live_media.h"
#include "live_player.h"
#include "silent_listener.h"
#include "wrong_protocol_peer.h"

#include <kelvo_testing/fixtures.h>
#include <kelvo_testing/nginx_server.h>
#include <kelvo_testing/ports.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

namespace vel::test {
namespace {

using namespace std::chrono_literals;
using kelvo::testing::NginxServer;

// The port was free a moment ago and nobody listens on it, so a connection is refused at once
// instead of hanging as with the silent peer.
std::string closedPortUrl()
{
    return "http://127.0.0.1:" + std::to_string(kelvo::testing::freeLoopbackPort()) + "/live.flv";
}

// Waits (bounded) until the player has taken every audio packet it had queued:
// the audio, which paces the pictures, has played out. How many pictures come
// in time to be shown depends on the machine's load, so a test that plays a
// stream out waits for this instead of for a number of pictures.
testing::AssertionResult playedOut(LivePlayer& player)
{
    // An empty queue is taken as played out even if nothing has been queued yet. Callers therefore
    // wait for the end of the stream first, when no more packets are to come.
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    PlayerStatus status{};
    do {
        ZU_ROVAR_Velplayer_getStatus(player.handle(), &status);
        if (status.audioPackets == 0)
            return testing::AssertionSuccess();
        std::this_thread::sleep_for(20ms);
    } while (std::chrono::steady_clock::now() < deadline);
    return testing::AssertionFailure() << status.audioPackets << " audio packets still queued";
}

TEST(LiveReader, RtmpThroughNginxPlaysAudioAndVideo)
{
    RtmpPublisher rtmp;
    LivePlayer player(rtmp.url(), {.appFlag = 1});
    ASSERT_NE(player.handle(), 0);
    ASSERT_EQ(player.play(), 0);
    ASSERT_TRUE(player.frames().waitFor(10));
    ASSERT_TRUE(player.messages().waitFor(VEL_MSG_AUDIO_START));
    ASSERT_TRUE(player.messages().waitFor(VEL_MSG_BUFFERING_END));
    {
        // Frames keep arriving from the engine while the test looks at the last one, so the
        // collector's lock is held for the two reads.
        std::lock_guard lock(player.frames().mutex);
        EXPECT_EQ(player.frames().frames.back().width, 320);
        EXPECT_EQ(player.frames().frames.back().height, 240);
    }
    for (const auto& m : player.messages().messages()) {
        if (m.code == VEL_MSG_AUDIO_START) {
            EXPECT_EQ(m.a1, 1) << "audio started without the video beside it";
        }
    }
    const VelMediaInfo info = [&] {
        VelMediaInfo i{};
        ZU_ROVAR_Velplayer_getMediaInfo(player.handle(), &i);
        return i;
    }();
    EXPECT_EQ(info.width, 320);
    EXPECT_EQ(info.audioSampleRate, 44100);
    EXPECT_STREQ(info.videoCodec, "h264");
    // A second start finds the reader running.
    EXPECT_EQ(player.play(), VEL_ERR_WRONG_KIND);
    EXPECT_EQ(player.close(), 0);
    // Counted after the close, so it also covers an end reported by the closing itself.
    EXPECT_EQ(player.count(VEL_MSG_END_OF_STREAM), 0);
}

// Makes playback fall behind by pausing it, then checks that the reader reconnects and pictures
// return, with no end of stream reported for the break.
TEST(LiveReader, PlaybackLaggingBehindTheWallClockReconnects)
{
    RtmpPublisher rtmp;
    EngineLog log;
    LivePlayer player(rtmp.url(), {.appFlag = 1});
    PlayerSettings settings{};
    ZU_ROVAR_Velplayer_getSettings(player.handle(), &settings);
    // Set before play. Only the two lag settings change, the rest stay as the helper left them.
    settings.lagReconnectEnabled = 1;
    settings.lagReconnectLimit = 1000;
    ZU_ROVAR_Velplayer_set(player.handle(), &settings);
    ASSERT_EQ(player.play(), 0);
    ASSERT_TRUE(player.messages().waitFor(VEL_MSG_AUDIO_START));
    // Paused, the audio clock stands still while the stream goes on.
    ASSERT_EQ(ZU_ROVAR_Velplayer_Pause(player.handle(), 1, 1), 1);
    ASSERT_TRUE(EngineLog::waitFor("rtmp need reconnection"));
    // Resumed once the reconnect has been asked for, so the pictures awaited below have a running
    // clock to be shown by.
    ASSERT_EQ(ZU_ROVAR_Velplayer_Pause(player.handle(), 0, 1), 1);
    ASSERT_TRUE(EngineLog::waitFor("set reconnect finish"));
    // The first such line is from the initial open, the second from the reconnect.
    ASSERT_TRUE(EngineLog::waitFor("flv url=", 2));
    // Counted from here, so pictures shown before the reconnect do not satisfy the wait.
    const size_t shown = player.frames().count();
    ASSERT_TRUE(player.frames().waitFor(shown + 10)) << "no pictures after the reconnect";
    player.close();
    EXPECT_EQ(player.count(VEL_MSG_END_OF_STREAM), 0);
}

// The listener serves a single connection, so the end of its stream is final. Without the app flag
// the reader has to report it and leave the input closed.
TEST(LiveReader, HttpFlvPlaysAndItsEndIsReportedOnce)
{
    HttpFlvListener flv;
    EngineLog log;
    LivePlayer player(flv.url());
    ASSERT_EQ(player.play(), 0);
    ASSERT_TRUE(player.frames().waitFor(10)) << flv.output();
    ASSERT_TRUE(player.messages().waitFor(VEL_MSG_AUDIO_START));
    // This arrives when the reader has read everything, which can be while packets are still
    // queued. The test plays those out before it closes, to give a second report the time to show
    // up.
    ASSERT_TRUE(player.messages().waitFor(VEL_MSG_END_OF_STREAM));
    // The rest of the stream still plays; its end stays reported once.
    ASSERT_TRUE(playedOut(player));
    player.close();
    EXPECT_EQ(player.count(VEL_MSG_END_OF_STREAM), 1);
    EXPECT_EQ(EngineLog::count("set reconnect start"), 0);
}

// The same file is played twice. Without the flag its end is an end; with it the reader treats the
// end as a break in a live stream and opens the file again.
TEST(LiveReader, EndOfAFileIsReportedWithoutTheAppFlagAndReopenedWithIt)
{
    NginxServer nginx(avFlv().parent_path());
    const std::string url = nginx.url("/" + avFlv().filename().string());
    struct Case {
        const char* name;
        int32_t appFlag;
    };
    for (const Case& c : {Case{"without the app flag", 0}, Case{"with the app flag", 1}}) {
        SCOPED_TRACE(c.name);
        EngineLog log;
        LivePlayer player(url, {.appFlag = c.appFlag});
        ASSERT_EQ(player.play(), 0);
        if (c.appFlag) {
            ASSERT_TRUE(EngineLog::waitFor("retry FfmpegWrap", 2));
            // Three opens are the first one and the two retries awaited above. The file has then
            // ended at least twice, and still no end may be reported.
            ASSERT_TRUE(EngineLog::waitFor("flv url=", 3));
            player.close();
            EXPECT_EQ(player.count(VEL_MSG_END_OF_STREAM), 0);
        } else {
            ASSERT_TRUE(player.messages().waitFor(VEL_MSG_END_OF_STREAM));
            // Played to the end: the file's end is not taken for a break to reconnect after.
            ASSERT_TRUE(playedOut(player));
            player.close();
            EXPECT_EQ(player.count(VEL_MSG_END_OF_STREAM), 1);
            EXPECT_EQ(EngineLog::count("flv url="), 1) << "the input was opened again";
            EXPECT_EQ(EngineLog::count("set reconnect start"), 0);
        }
    }
}

// Counts the pictures handed over and notes how many had come when the end arrived.
struct EndAfterPictures {
    static void onFrame(const VelVideoFrame*, int64_t user) { ++reinterpret_cast<EndAfterPictures*>(user)->pictures; }
    static void onMessage(int64_t, int64_t code, int64_t, int64_t, int64_t user)
    {
        auto* self = reinterpret_cast<EndAfterPictures*>(user);
        if (code != VEL_MSG_END_OF_STREAM)
            return;
        // Stored before the end is counted, so a test that sees ends at 1 also sees this number.
        // Its initial -1 cannot be mistaken for an end that came before any picture.
        self->picturesAtEnd = self->pictures.load();
        ++self->ends;
    }
    std::atomic<int64_t> pictures{0};
    std::atomic<int64_t> picturesAtEnd{-1};
    std::atomic<int> ends{0};
};

// Uses the exports directly because the order of pictures and end matters here, and the helper's
// separate recorders do not relate the two.
TEST(LiveReader, APlainFileEndsAfterItsLastPictureWasShown)
{
    NginxServer nginx(kelvo::testing::h264AacMp4().parent_path());
    const std::string url = nginx.url("/" + kelvo::testing::h264AacMp4().filename().string());
    EndAfterPictures seen;
    const int64_t h = ZU_ROVAR_Velplayer_OpenVideoUrl(url.c_str(), "sid-live", 0);
    ASSERT_NE(h, 0);
    ZU_ROVAR_Velplayer_setStreamType(h, 2);
    ZU_ROVAR_Velplayer_SetMsgCallBack(&EndAfterPictures::onMessage, reinterpret_cast<int64_t>(&seen), h);
    ZU_ROVAR_Velplayer_SetVelVideoFrameCallBack(h, &EndAfterPictures::onFrame, reinterpret_cast<int64_t>(&seen));
    ASSERT_EQ(ZU_ROVAR_Velplayer_Play_Live(h), 0);
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (seen.ends == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(5ms);
    // Closed before the counters are compared, so no picture can arrive between the two reads. The
    // counters are declared before the player is opened and outlive it.
    EXPECT_EQ(ZU_ROVAR_Velplayer_Close(h, 0), 0);
    ASSERT_EQ(seen.ends, 1);
    EXPECT_GT(seen.picturesAtEnd, 50) << "the end came before the pictures of the 4 s file";
    // The threshold above shows that the end waited for the pictures, and this equality that it
    // waited for the very last one.
    EXPECT_EQ(seen.picturesAtEnd, seen.pictures) << "pictures were shown after the end";
}

// The app flag is set, so a plain end of input would be reopened. The end mark in the playlist has
// to overrule that, whether or not media is still queued when it appears.
TEST(LiveReader, LiveHlsPlaylistThatEndsMarksTheEndWithoutReconnecting)
{
    struct Case {
        const char* name;
        // Ended only once the audio has caught up with the live edge and run dry.
        bool afterRunningDry;
    };
    for (const Case c : {Case{"ended with media still queued", false}, Case{"ended after running dry", true}}) {
        SCOPED_TRACE(c.name);
        LiveHlsPlaylist playlist;
        EngineLog log;
        LivePlayer player(playlist.url(), {.appFlag = 1});
        ASSERT_EQ(player.play(), 0);
        ASSERT_TRUE(player.frames().waitFor(5));
        if (c.afterRunningDry) {
            // Only a buffering start that follows the audio start counts. The one before playback
            // begins says nothing about running dry.
            ASSERT_TRUE(player.messages().waitForAfter(VEL_MSG_BUFFERING_START, VEL_MSG_AUDIO_START));
        }
        playlist.end();
        ASSERT_TRUE(EngineLog::waitFor("live m3u8 finished"));
        ASSERT_TRUE(player.messages().waitFor(VEL_MSG_END_OF_STREAM));
        player.close();
        EXPECT_EQ(player.count(VEL_MSG_END_OF_STREAM), 1);
        EXPECT_EQ(EngineLog::count("set reconnect start"), 0);
        // The playlist is reloaded within the same input, so a single open is expected for the
        // whole run.
        EXPECT_EQ(EngineLog::count("flv url="), 1);
    }
}

// Plays one audio-only file twice. The missing video is reported when video was asked for, and
// stays unmentioned when only audio was.
TEST(LiveReader, MissingStreamKindIsReportedOnlyForTheKindAsked)
{
    NginxServer nginx(kelvo::testing::audioOnlyM4a().parent_path());
    const std::string url = nginx.url("/" + kelvo::testing::audioOnlyM4a().filename().string());
    {
        SCOPED_TRACE("audio-only input played video-only");
        LivePlayer player(url, {.streamType = 1});
        ASSERT_EQ(player.play(), 0);
        ASSERT_TRUE(player.messages().waitFor(VEL_MSG_NO_STREAM_OF_KIND));
        // Having nothing to play does not stop the reader: it still reaches the end of the file
        // and reports it.
        ASSERT_TRUE(player.messages().waitFor(VEL_MSG_END_OF_STREAM));
        player.close();
        EXPECT_EQ(player.count(VEL_MSG_NO_STREAM_OF_KIND), 1);
    }
    {
        SCOPED_TRACE("audio-only input played audio-only");
        LivePlayer player(url, {.streamType = 0});
        ASSERT_EQ(player.play(), 0);
        ASSERT_TRUE(player.messages().waitFor(VEL_MSG_AUDIO_START));
        ASSERT_TRUE(player.messages().waitFor(VEL_MSG_END_OF_STREAM));
        player.close();
        // Checked after the whole file has played, so a late report would be counted too.
        EXPECT_EQ(player.count(VEL_MSG_NO_STREAM_OF_KIND), 0);
    }
}

// Three attempts of 3 s each end at the open time-out, about 9 s in all. The fourth no longer has
// that time-out and hangs until the close breaks it off.
TEST(LiveReader, SilentPeerAbortsTheFirstThreeAttemptsAtTheOpenTimeoutAndCloseEndsAHangingOpen)
{
    SilentListener silent;
    EngineLog log;
    const std::string url = "http://127.0.0.1:" + std::to_string(silent.port()) + "/live.flv";
    LivePlayer player(url, {.openTimeoutMs = 3000});
    ASSERT_EQ(player.play(), 0);
    // The fourth connection shows that three attempts have ended, and puts the reader inside the
    // open that the close has to interrupt.
    ASSERT_TRUE(silent.waitForConnections(4));
    EXPECT_GE(EngineLog::count("ffmpeg can abort"), 3);
    EXPECT_EQ(EngineLog::count("av_net_callback exit current"), 0) << "an early attempt ran into the 20 s limit";
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(player.close(), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 10s) << "close waited for the open attempt";
    // The hanging open ended because of the close and not at a deadline of its own.
    EXPECT_GE(EngineLog::count("av_net_callback exit abort read"), 1);
    // No further attempt may follow once the player is closed.
    EXPECT_EQ(silent.connections(), 4);
}

// Two refusals are awaited so that a report for each of them would show as a count of 2. The
// retries go on after the report, so no end of stream is expected either.
TEST(LiveReader, ClosedPortIsRetriedAndReportedOnce)
{
    EngineLog log;
    LivePlayer player(closedPortUrl());
    ASSERT_EQ(player.play(), 0);
    ASSERT_TRUE(EngineLog::waitFor("avformat_open_input Connection refused", 2));
    player.close();
    EXPECT_EQ(player.count(VEL_MSG_END_OF_STREAM), 0);
    EXPECT_EQ(player.count(VEL_MSG_RECORDED_OPEN_FAILED), 1) << "each refusal reported, or none";
}

// The peer answers with something that is not RTSP, which makes the open fail as invalid data.
// That failure, unlike a refused connection, makes the reader give up the transport it was told to
// use.
TEST(LiveReader, RtspOverTcpRejectedAsInvalidDataFallsBackToTheDefaultTransport)
{
    WrongProtocolPeer peer;
    EngineLog log;
    LivePlayer player("rtsp://127.0.0.1:" + std::to_string(peer.port()) + "/live");
    // Set before play, because the first attempt is the one that has to ask for TCP.
    ZU_ROVAR_Velplayer_setTransport(player.handle(), 1);
    ASSERT_EQ(player.play(), 0);
    // Two failures are needed: the fallback is logged once only if the second attempt no longer
    // starts from TCP.
    ASSERT_TRUE(EngineLog::waitFor("avformat_open_input Invalid data", 2));
    player.close();
    // Only the first attempt asked for TCP.
    EXPECT_EQ(EngineLog::count("try connect by udp"), 1);
}

// Tries the longest address that fits, the first that does not, and one far beyond. An address cut
// to size would still open but lead somewhere else, so a handle of 0 is expected instead.
TEST(LiveReader, AddressThatDoesNotFitIsRefusedNotCut)
{
    EngineLog log;
    const std::string base = closedPortUrl() + "?token=";
    struct Case {
        size_t length;
        bool opens;
    };
    for (const Case c : {Case{2047, true}, Case{2048, false}, Case{5000, false}}) {
        SCOPED_TRACE(c.length);
        // Padded to the exact total: the filler is the wanted length less the base, whose own
        // length varies with the digits of the port.
        const std::string url = base + std::string(c.length - base.size(), 'a');
        const int64_t handle = ZU_ROVAR_Velplayer_OpenVideoUrl(url.c_str(), "sid", 0);
        EXPECT_EQ(handle != 0, c.opens);
        if (handle) {
            EXPECT_EQ(ZU_ROVAR_Velplayer_Close(handle, 0), 0);
        }
    }
    // One refusal each for 2048 and 5000 characters. It is counted before the null address below
    // is tried, so that call has no part in it.
    EXPECT_EQ(EngineLog::count("characters refused"), 2);
    EXPECT_EQ(ZU_ROVAR_Velplayer_OpenVideoUrl(nullptr, "sid", 0), 0);
}

}  // namespace
}  // namespace vel::test
