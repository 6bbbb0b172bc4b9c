// What a host sets on a recorded-stream player, through the exports against
// files served by a local nginx: a playback rate that is no rate or one the
// time stretcher does not play, audio only, SEI analysis over video that
// carries units a live stream would use as markers.
#include "engine_log_lines.h"
#include "recorded_player/recorded_player_fixture.h"

#include <gtest/gtest.h>
#include <kelvo_testing/fixtures.h>
#include <kelvo_testing/nginx_server.h>
#include <kelvo_testing/temporary_directory.h>

extern "C" {
#include <libavformat/avformat.h>
}

#include <atomic>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>

namespace {

using vel::test::countOf;
using vel::test::eventually;
using vel::test::RecordedPlayer;

constexpr int32_t kAudioOnly = 0;

// Copies the streams of `in` into the MP4 `out`, with every H.264 sample led by
// a private data unit (NAL type 20) and one more sample after the last that
// holds only an end-of-stream unit (NAL type 11). True when written.
bool writeMarkedH264(const std::filesystem::path& in, const std::filesystem::path& out)
{
    AVFormatContext* input = nullptr;
    if (avformat_open_input(&input, in.c_str(), nullptr, nullptr) < 0)
        return false;
    AVFormatContext* output = nullptr;
    bool ok = avformat_find_stream_info(input, nullptr) >= 0 &&
              avformat_alloc_output_context2(&output, nullptr, "mp4", out.c_str()) >= 0;
    int video = -1;
    for (unsigned i = 0; ok && i < input->nb_streams; ++i) {
        AVStream* stream = avformat_new_stream(output, nullptr);
        ok = stream && avcodec_parameters_copy(stream->codecpar, input->streams[i]->codecpar) >= 0;
        if (ok) {
            stream->codecpar->codec_tag = 0;
            stream->time_base = input->streams[i]->time_base;
            if (stream->codecpar->codec_id == AV_CODEC_ID_H264)
                video = static_cast<int>(i);
        }
    }
    ok = ok && video >= 0 && avio_open(&output->pb, out.c_str(), AVIO_FLAG_WRITE) >= 0 &&
         avformat_write_header(output, nullptr) >= 0;
    // Samples hold units behind 4-byte lengths, as the encoder's avcC says.
    const uint8_t dataUnit[] = {0, 0, 0, 5, 20, 0x4b, 0x65, 0x6c, 0x76};
    const uint8_t endUnit[] = {0, 0, 0, 2, 11, 0x80};
    AVPacket* packet = av_packet_alloc();
    AVPacket* marked = av_packet_alloc();
    int64_t nextVideoPts = 0;
    while (ok && av_read_frame(input, packet) >= 0) {
        if (packet->stream_index == video) {
            ok = av_new_packet(marked, packet->size + static_cast<int>(sizeof dataUnit)) >= 0 &&
                 av_packet_copy_props(marked, packet) >= 0;
            if (ok) {
                std::memcpy(marked->data, dataUnit, sizeof dataUnit);
                std::memcpy(marked->data + sizeof dataUnit, packet->data, static_cast<size_t>(packet->size));
                marked->stream_index = video;
                nextVideoPts = packet->pts + packet->duration;
                av_packet_rescale_ts(marked, input->streams[video]->time_base, output->streams[video]->time_base);
                ok = av_interleaved_write_frame(output, marked) >= 0;
            }
        } else {
            av_packet_rescale_ts(packet, input->streams[packet->stream_index]->time_base,
                                 output->streams[packet->stream_index]->time_base);
            ok = av_interleaved_write_frame(output, packet) >= 0;
        }
        av_packet_unref(packet);
    }
    if (ok && av_new_packet(marked, sizeof endUnit) >= 0) {
        std::memcpy(marked->data, endUnit, sizeof endUnit);
        marked->stream_index = video;
        marked->pts = marked->dts = nextVideoPts;
        marked->duration = 1;
        av_packet_rescale_ts(marked, input->streams[video]->time_base, output->streams[video]->time_base);
        ok = av_interleaved_write_frame(output, marked) >= 0 && av_write_trailer(output) >= 0;
    }
    av_packet_free(&marked);
    av_packet_free(&packet);
    if (output && output->pb)
        avio_closep(&output->pb);
    avformat_free_context(output);
    avformat_close_input(&input);
    return ok;
}

class RecordedPlayerSettingsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ZU_ROVAR_Velplayer_Init();
        root_ = new kelvo::testing::TemporaryDirectory("recorded-player-settings");
        std::filesystem::copy_file(kelvo::testing::h264AacMp4(), root_->path() / "lesson.mp4");
        ASSERT_TRUE(writeMarkedH264(kelvo::testing::h264AacMp4(), root_->path() / "marked.mp4"));
        nginx_ = new kelvo::testing::NginxServer(root_->path());
        log_ = new vel::test::EngineLog();
    }
    static void TearDownTestSuite()
    {
        delete log_;
        delete nginx_;
        delete root_;
    }

    static std::string url(const std::string& path) { return nginx_->url(path); }

    static kelvo::testing::TemporaryDirectory* root_;
    static kelvo::testing::NginxServer* nginx_;
    static vel::test::EngineLog* log_;
};

kelvo::testing::TemporaryDirectory* RecordedPlayerSettingsTest::root_ = nullptr;
kelvo::testing::NginxServer* RecordedPlayerSettingsTest::nginx_ = nullptr;
vel::test::EngineLog* RecordedPlayerSettingsTest::log_ = nullptr;

TEST_F(RecordedPlayerSettingsTest, RatesThatAreNoRateAreRefusedAndPlaybackGoesOn)
{
    vel::test::EngineLog::clear();
    RecordedPlayer player(url("/lesson.mp4"), {.start = false});
    ZU_ROVAR_Velplayer_setPlayBackRate(player.handle(), 0.0f);
    ASSERT_EQ(player.play(), 0);
    ASSERT_TRUE(player.messages().waitFor(VEL_MSG_AUDIO_START));
    // Each one refused while playing: the sound and the pictures go on.
    int refused = 1;
    for (const float rate : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN(),
                             std::numeric_limits<float>::infinity()}) {
        SCOPED_TRACE(rate);
        ZU_ROVAR_Velplayer_setPlayBackRate(player.handle(), rate);
        EXPECT_EQ(vel::test::EngineLog::count("refused, it stays 1.0"), ++refused);
        const int64_t heard = player.position().positionMs;
        const int64_t frames = player.frames().frames();
        EXPECT_TRUE(eventually([&] {
            return player.position().positionMs > heard + 300 && player.frames().frames() > frames + 5;
        }));
    }
    EXPECT_EQ(player.close(), 0);
}

// Counts the PCM a player hands to its tap.
struct PcmCounter {
    static void callback(int64_t user, int32_t, int32_t, const void*, int32_t length, int64_t, int32_t)
    {
        reinterpret_cast<PcmCounter*>(user)->bytes += length;
    }
    std::atomic<int64_t> bytes{0};
};

// The PCM the lesson plays at 2.0 to its end, with `later` set once its sound
// has started; -1 when it does not end.
int64_t pcmBytesWithALaterRate(const std::string& url, float later)
{
    RecordedPlayer player(url, {.start = false, .rate = 2.0f});
    PcmCounter counter;
    ZU_ROVAR_Velplayer_setAudioSourceCallback(player.handle(), &PcmCounter::callback,
                                              reinterpret_cast<int64_t>(&counter), 0, nullptr, 0);
    if (player.play() != 0 || !player.messages().waitFor(VEL_MSG_AUDIO_START))
        return -1;
    if (later != 0.0f)
        ZU_ROVAR_Velplayer_setPlayBackRate(player.handle(), later);
    if (!player.messages().waitFor(VEL_MSG_END_OF_STREAM))
        return -1;
    // ctest's timeout catches a close that never returns.
    EXPECT_EQ(player.close(), 0);
    return counter.bytes.load();
}

TEST_F(RecordedPlayerSettingsTest, RatesOutsideTheTimeStretchersRangeAreRefusedWhilePlaying)
{
    const int64_t atTwice = pcmBytesWithALaterRate(url("/lesson.mp4"), 0.0f);
    ASSERT_GT(atTwice, 0);
    for (const float rate : {1e-6f, 3e-4f, 1e-3f, 0.05f, 100.0f, 1e6f}) {
        SCOPED_TRACE(rate);
        vel::test::EngineLog::clear();
        // Refused: the rest of the lesson plays at 2.0 to its end, and the player closes.
        const int64_t played = pcmBytesWithALaterRate(url("/lesson.mp4"), rate);
        ASSERT_GT(played, 0) << "the lesson did not play to its end";
        EXPECT_NEAR(static_cast<double>(played) / static_cast<double>(atTwice), 1.0, 0.15);
        EXPECT_EQ(vel::test::EngineLog::count("refused, it stays 2.0"), 1);
    }
}

TEST_F(RecordedPlayerSettingsTest, AnAudioOnlyPlayerEndsOnceItsSoundHasPlayedOut)
{
    RecordedPlayer player(url("/lesson.mp4"), {.streamType = kAudioOnly});
    ASSERT_EQ(player.startResult(), 0);
    ASSERT_TRUE(player.messages().waitFor(VEL_MSG_AUDIO_START));
    ASSERT_TRUE(player.messages().waitFor(VEL_MSG_END_OF_STREAM));
    EXPECT_EQ(player.frames().frames(), 0);
    EXPECT_GE(player.position().positionMs, 3500) << "the end comes once the 4 s have been heard";
    EXPECT_EQ(countOf(player.messages(), VEL_MSG_RECORDED_ENDED_EARLY), 0);
    EXPECT_EQ(player.close(), 0);
}

TEST_F(RecordedPlayerSettingsTest, WithSeiAnalysisTheVideosOwnUnitsAreNeitherEndingsNorData)
{
    RecordedPlayer player(url("/marked.mp4"), {.start = false});
    ZU_ROVAR_Velplayer_enableAnalyzeSei(player.handle(), 1, 0);
    ASSERT_EQ(player.play(), 0);
    ASSERT_TRUE(player.messages().waitFor(VEL_MSG_END_OF_STREAM));
    // The playback's own ending comes with its position at the duration; the
    // video's end-of-stream unit is read while pictures are still to come.
    const auto atEnd = player.position();
    EXPECT_EQ(atEnd.positionMs, atEnd.durationMs) << "the first ending is the playback's";
    EXPECT_GT(player.frames().frames(), 90) << "every picture is still shown";
    EXPECT_EQ(player.close(), 0);
    EXPECT_EQ(countOf(player.messages(), VEL_MSG_END_OF_STREAM), 1);
    EXPECT_EQ(countOf(player.messages(), VEL_MSG_PRIVATE_UNIT), 0);
}

}  // namespace
