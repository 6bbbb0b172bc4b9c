// Our FFmpeg layer: options, addresses in logs, error classes, parts that fail once, rotation, continuity,
// playlists.
#include "ffmpeg/ffmpeg_extras.h"
#include "ffmpeg/part_input.h"
#include "ffmpeg/playlist_guard.h"
#include "ffmpeg/timestamp_continuity.h"
#include "foundation/engine_log.h"

#include <gtest/gtest.h>
#include <kelvo_testing/fixtures.h>

#include <algorithm>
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
    // A read that receives nothing for 10 s fails.
    EXPECT_EQ(option(options, "rw_timeout"), "10000000");
    EXPECT_EQ(option(options, "reconnect_delay_max"), "<none>") << "no reconnect was asked for";
    // Only FFmpeg's own options stay: referer, the TLS checks and the read time-out.
    EXPECT_EQ(av_dict_count(options), 4);
    av_dict_free(&options);
    for (const auto& line : lines)
        EXPECT_EQ(line.find("not-a-hex-secret"), std::string::npos) << line;

    av_dict_set(&options, "decryption_key_vossel", "00112233445566778899aabbccddeeff", 0);
    InputExtras keyed;
    keyed.takeOptions(&options);
    EXPECT_EQ(option(options, "decryption_key"), "00112233445566778899aabbccddeeff");
    EXPECT_EQ(option(options, "decryption_key_vossel"), "<none>");
    av_dict_free(&options);

    // An HTTP input that broke off reconnects at once, once.
    av_dict_set(&options, "reconnect", "1", 0);
    InputExtras reconnecting;
    reconnecting.takeOptions(&options);
    EXPECT_EQ(option(options, "reconnect_delay_max"), "0");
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

// A body of 100 bytes whose next read times out, as a stalled HTTP body does
// after its read limit; counts the reads it was asked for.
struct StallingBody {
    static int read(void* opaque, uint8_t* buffer, int size)
    {
        auto* self = static_cast<StallingBody*>(opaque);
        if (self->reads++ > 0)
            return AVERROR(ETIMEDOUT);
        const int got = std::min(size, 100);
        std::fill_n(buffer, got, uint8_t{0x47});
        return got;
    }
    int reads = 0;
};

TEST(FfmpegExtras, APartWhoseReadFailedIsNotReadAgain)
{
    StallingBody body;
    const int bufferSize = 4096;
    auto* buffer = static_cast<unsigned char*>(av_malloc(bufferSize));
    AVIOContext* inner = avio_alloc_context(buffer, bufferSize, 0, &body, &StallingBody::read, nullptr, nullptr);
    ASSERT_NE(inner, nullptr);
    AVIOContext* part = wrapPart(inner);
    ASSERT_NE(part, nullptr);
    EXPECT_TRUE(isPart(part));
    EXPECT_FALSE(isPart(inner));

    // A demuxer asks for more than arrived: the bytes come, then the failure is
    // kept, and the reads after it fail without waiting on the body again.
    std::vector<uint8_t> out(8192);
    EXPECT_EQ(avio_read(part, out.data(), static_cast<int>(out.size())), 100);
    EXPECT_EQ(body.reads, 2);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(avio_read(part, out.data(), static_cast<int>(out.size())), AVERROR(ETIMEDOUT));
    EXPECT_EQ(body.reads, 2);
    EXPECT_EQ(part->error, AVERROR(ETIMEDOUT));

    EXPECT_EQ(unwrapPart(part), inner);
    av_freep(&inner->buffer);
    avio_context_free(&inner);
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

TEST(PlaylistGuard, AddressesResolveAgainstTheirPlaylist)
{
    const struct {
        const char* base;
        const char* reference;
        const char* resolved;
    } cases[] = {
        {"http://h:8/a/b/list.m3u8?t=1", "seg0.ts", "http://h:8/a/b/seg0.ts"},
        {"http://h:8/a/b/list.m3u8", "./seg0.ts?s=2", "http://h:8/a/b/seg0.ts?s=2"},
        {"http://h:8/a/b/list.m3u8", "../c/seg0.ts", "http://h:8/a/c/seg0.ts"},
        {"http://h:8/a/b/list.m3u8", "/root.ts", "http://h:8/root.ts"},
        {"http://h:8/a/b/list.m3u8", "//cdn/x.ts", "http://cdn/x.ts"},
        {"http://h:8/a/b/list.m3u8", "https://other/y.ts", "https://other/y.ts"},
        {"http://h:8/a/b/list.m3u8?t=1", "?t=2", "http://h:8/a/b/list.m3u8?t=2"},
        {"http://h:8", "seg.ts", "http://h:8/seg.ts"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(resolveUrl(c.base, c.reference), c.resolved) << c.base << " + " << c.reference;
}

TEST(PlaylistGuard, ImpossibleEntriesAreLeftOutAndAbsurdDurationsClamped)
{
    const std::string url = "http://h/list.m3u8";
    const struct {
        const char* name;
        const char* body;
        const char* cleaned;
        bool hasMedia;
        int dropped;
        int clamped;
    } cases[] = {
        {"plain", "#EXTM3U\n#EXTINF:2.0,\na.ts\n#EXT-X-ENDLIST\n", "#EXTM3U\n#EXTINF:2.0,\na.ts\n#EXT-X-ENDLIST\n", true,
         0, 0},
        {"absurd durations", "#EXTM3U\n#EXTINF:1e12,title\na.ts\n#EXTINF:inf,\nb.ts\n",
         "#EXTM3U\n#EXTINF:2147483.000,title\na.ts\n", true, 1, 1},
        {"negative and not a number", "#EXTM3U\n#EXTINF:-5,\n#EXT-X-BYTERANGE:10@0\na.ts\n#EXTINF:x,\nb.ts\n#EXTINF:2,\nc.ts\n",
         "#EXTM3U\n#EXTINF:2,\nc.ts\n", true, 2, 0},
        {"nothing left", "#EXTM3U\n#EXTINF:-1,\na.ts\n", "#EXTM3U\n", false, 1, 0},
        {"windows line ends", "#EXTM3U\r\n#EXTINF:2,\r\na.ts\r\n", "#EXTM3U\n#EXTINF:2,\na.ts\n", true, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CleanedPlaylist cleaned = cleanPlaylist(c.body, url, url);
        EXPECT_EQ(cleaned.text, c.cleaned);
        EXPECT_EQ(cleaned.hasMedia, c.hasMedia);
        EXPECT_EQ(cleaned.droppedEntries, c.dropped);
        EXPECT_EQ(cleaned.clampedDurations, c.clamped);
    }
}

TEST(PlaylistGuard, EntriesNamingTheirOwnPlaylistAreLeftOut)
{
    const std::string url = "http://h/live/master.m3u8?sig=1";
    const std::string body = "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=1\nmaster.m3u8?sig=1\n"
                             "#EXT-X-MEDIA:TYPE=AUDIO,GROUP-ID=\"a\",URI=\"/live/master.m3u8?sig=1\"\n"
                             "#EXT-X-STREAM-INF:BANDWIDTH=2\nlow.m3u8\n";
    const CleanedPlaylist cleaned = cleanPlaylist(body, url, url);
    EXPECT_EQ(cleaned.text, "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=2\nlow.m3u8\n");
    EXPECT_EQ(cleaned.droppedEntries, 2);
    EXPECT_FALSE(cleaned.hasMedia) << "a master playlist holds no media itself";
}

TEST(PlaylistGuard, AVodPlaylistWithoutItsEndMarkIsMarkedEnded)
{
    const std::string url = "http://h/list.m3u8";
    const std::string segments = "#EXTINF:2,\na.ts\n";
    const struct {
        const char* type;
        bool marked;
    } cases[] = {{"#EXT-X-PLAYLIST-TYPE:VOD\n", true}, {"#EXT-X-PLAYLIST-TYPE:EVENT\n", false}, {"", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        const CleanedPlaylist cleaned = cleanPlaylist("#EXTM3U\n" + std::string(c.type) + segments, url, url);
        EXPECT_EQ(cleaned.markedEnded, c.marked);
        EXPECT_EQ(cleaned.text.find("#EXT-X-ENDLIST") != std::string::npos, c.marked);
    }
    EXPECT_FALSE(cleanPlaylist("#EXTM3U\n#EXT-X-PLAYLIST-TYPE:VOD\n" + segments + "#EXT-X-ENDLIST\n", url, url).markedEnded);
}

TEST(PlaylistGuard, AfterARedirectEveryAddressIsAbsolute)
{
    const std::string body = "#EXTM3U\n#EXT-X-KEY:METHOD=AES-128,URI=\"k.key\"\n#EXTINF:2,\nseg/a.ts\n"
                             "#EXTINF:2,\nhttp://x/b.ts\n";
    EXPECT_EQ(cleanPlaylist(body, "http://h/p/list.m3u8", "http://cdn/q/list.m3u8").text,
              "#EXTM3U\n#EXT-X-KEY:METHOD=AES-128,URI=\"http://cdn/q/k.key\"\n#EXTINF:2,\nhttp://cdn/q/seg/a.ts\n"
              "#EXTINF:2,\nhttp://x/b.ts\n");
    EXPECT_EQ(cleanPlaylist(body, "http://h/p/list.m3u8", "http://h/p/list.m3u8").text, body)
        << "without a redirect the addresses stay as they are";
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
