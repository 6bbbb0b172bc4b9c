// Our FFmpeg layer: options, addresses in logs, error classes, rotation, continuity.
#include "ffmpeg/ffmpeg_extras.h"
#include "ffmpeg/timestamp_continuity.h"
#include "foundation/engine_log.h"

#include <gtest/gtest.h>
#include <kelvo_testing/fixtures.h>

#include <string>
#include <vector>

namespace {

using namespace vel::ffx;

std::string option(AVDictionary* options, const char* name)
{
    const AVDictionaryEntry* entry = av_dict_get(options, name, nullptr, 0);
    return entry ? entry->value : "<none>";
}

TEST(FfmpegExtras, AddressesInLogLinesKeepSchemeHostAndPathOnly)
{
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"https://cdn.example.com/a/b.m3u8?sign=secret&t=1", "https://cdn.example.com/a/b.m3u8"},
        {"http://user:pw@host:8080/v.ts#frag", "http://host:8080/v.ts"},
        {"http://host/plain.m3u8", "http://host/plain.m3u8"},
        {"http://host?token=1", "http://host"},
        {"/local/file.mp4?x=1", "/local/file.mp4"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(addressForLog(c.in), c.out) << c.in;
    EXPECT_EQ(scrubAddresses("Opening 'https://h/seg1.ts?sig=abc' for reading; then http://u:p@h2/x?k=v done"),
              "Opening 'https://h/seg1.ts' for reading; then http://h2/x done");
}

TEST(FfmpegExtras, OwnOptionsAreTakenOutAndHonoured)
{
    static std::vector<std::string> lines;
    lines.clear();
    vel::setLogCallback([](int32_t, const char* text, int64_t) { lines.emplace_back(text); });
    vel::setLogEnabled(true, 0);

    AVDictionary* options = nullptr;
    for (const char* name : {"report_sid", "report_url", "http_report_sid", "use_private_jitter", "cache_path",
                             "use_ipv4"})
        av_dict_set(&options, name, "1", 0);
    av_dict_set(&options, "use_discont_fix", "1", 0);
    av_dict_set(&options, "max_cache_filesize", "12345", 0);
    av_dict_set(&options, "decryption_key_Tarn", "not-a-hex-secret", 0);
    av_dict_set(&options, "referer", "http://r/", 0);
    InputExtras extras;
    extras.takeOptions(&options);

    EXPECT_TRUE(extras.discontinuityFix());
    EXPECT_EQ(extras.maxCacheFileSize(), 12345);
    EXPECT_EQ(option(options, "referer"), "http://r/");
    EXPECT_EQ(option(options, "tls_verify"), "1");
    EXPECT_EQ(option(options, "ca_file"), trustedCaFile());
    EXPECT_EQ(option(options, "decryption_key"), "<none>");
    // Only FFmpeg's own options stay: referer and the TLS checks.
    EXPECT_EQ(av_dict_count(options), 3);
    av_dict_free(&options);
    for (const auto& line : lines)
        EXPECT_EQ(line.find("not-a-hex-secret"), std::string::npos) << line;

    av_dict_set(&options, "decryption_key_vossel", "00112233445566778899aabbccddeeff", 0);
    InputExtras keyed;
    keyed.takeOptions(&options);
    EXPECT_EQ(option(options, "decryption_key"), "00112233445566778899aabbccddeeff");
    EXPECT_EQ(option(options, "decryption_key_vossel"), "<none>");
    av_dict_free(&options);

    vel::setLogEnabled(false, 2);
    vel::setLogCallback(nullptr);
}

TEST(FfmpegExtras, LocalFilesAreNotOpened)
{
    InputExtras extras;
    AVFormatContext* ctx = avformat_alloc_context();
    extras.attach(ctx);
    const std::string path = kelvo::testing::h264AacMp4().string();
    EXPECT_LT(avformat_open_input(&ctx, path.c_str(), nullptr, nullptr), 0);
    EXPECT_EQ(ctx, nullptr);
}

TEST(FfmpegExtras, ClientErrorsWillNotRecover)
{
    InputExtras extras;
    for (int code : {AVERROR_HTTP_BAD_REQUEST, AVERROR_HTTP_UNAUTHORIZED, AVERROR_HTTP_FORBIDDEN,
                     AVERROR_HTTP_NOT_FOUND, AVERROR_HTTP_OTHER_4XX})
        EXPECT_EQ(extras.classify(nullptr, code), kUnrecoverableIoError) << code;
    for (int code : {AVERROR_EOF, AVERROR(EIO), AVERROR_HTTP_SERVER_ERROR, AVERROR_EXIT, 0})
        EXPECT_EQ(extras.classify(nullptr, code), code) << code;
}

TEST(FfmpegExtras, DemuxerNamesAndEndedPlaylists)
{
    EXPECT_TRUE(isHlsDemuxer("hls"));
    EXPECT_TRUE(isHlsDemuxer("hls,applehttp"));
    EXPECT_FALSE(isHlsDemuxer("mpegts"));
    EXPECT_FALSE(isHlsDemuxer(nullptr));
    EXPECT_FALSE(endedLivePlaylist(nullptr, AVERROR_EOF));
}

TEST(FfmpegExtras, RotationComesFromTheDisplayMatrix)
{
    // ffmpeg 5.1 turns a "rotate" tag on a copied stream into a counter-clockwise
    // display matrix; the expected angles are how ffmpeg's own autorotation shows them.
    const std::string upright = kelvo::testing::videoOnlyMp4().string();
    for (const auto& [angle, clockwise] : {std::pair{0, 0}, std::pair{90, 270}, std::pair{180, 180}, std::pair{270, 90}}) {
        const auto file = kelvo::testing::fixture({"rotated-" + std::to_string(angle), "mp4",
                                                   {"-i", upright, "-c", "copy", "-metadata:s:v:0",
                                                    "rotate=" + std::to_string(angle)}});
        AVFormatContext* ctx = nullptr;
        ASSERT_EQ(avformat_open_input(&ctx, file.c_str(), nullptr, nullptr), 0);
        EXPECT_EQ(streamRotation(ctx->streams[0]), clockwise) << angle;
        avformat_close_input(&ctx);
    }
}

TEST(TimestampContinuity, ABackwardStepContinuesFromTheEnd)
{
    TimestampContinuity continuity;
    const AVRational ms{1, 1000};
    AVPacket* packet = av_packet_alloc();
    std::vector<int64_t> seen;
    // Stream 0 runs 0..6 s, then restarts at 0; stream 1 follows it across the step.
    const struct {
        int stream;
        int64_t dts;
    } input[] = {{0, 0}, {1, 1000}, {0, 2000}, {1, 3000}, {0, 4000}, {0, 6000}, {0, 0}, {1, 1000}, {0, 2000}};
    for (const auto& in : input) {
        packet->stream_index = in.stream;
        packet->dts = packet->pts = in.dts;
        packet->duration = 2000;
        continuity.apply(packet, ms);
        seen.push_back(packet->dts);
    }
    EXPECT_EQ(seen, (std::vector<int64_t>{0, 1000, 2000, 3000, 4000, 6000, 8000, 9000, 10000}));
    continuity.reset();
    packet->stream_index = 0;
    packet->dts = packet->pts = 5;
    continuity.apply(packet, ms);
    EXPECT_EQ(packet->dts, 5);
    av_packet_free(&packet);
}

}  // namespace
