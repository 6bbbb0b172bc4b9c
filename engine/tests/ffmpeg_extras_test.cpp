// Our FFmpeg layer: options, addresses in logs, error classes, parts that fail once, rotation, continuity,
// playlists, where an HLS seek lands.
#include "ffmpeg/ffmpeg_extras.h"
#include "ffmpeg/hls_segment_timeline.h"
#include "ffmpeg/part_input.h"
#include "ffmpeg/playlist_guard.h"
#include "ffmpeg/timestamp_continuity.h"
#include "foundation/engine_log.h"

#include <gtest/gtest.h>
#include <kelvo_testing/files.h>
#include <kelvo_testing/fixtures.h>

#include <algorithm>
#include <filesystem>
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
    // The cut comes at the first "?" or "#", also where no path stands before it, and user and
    // password go while the port stays. A local path loses its query too.
    for (const auto& c : cases)
        EXPECT_EQ(addressForLog(c.in), c.out) << c.in;
    // Within a sentence an address ends at the quote or the space, so the words around both
    // addresses must come through unchanged.
    EXPECT_EQ(scrubAddresses("Opening 'https://h/seg1.ts?sig=abc' for reading; then http://u:p@h2/x?k=v done"),
              "Opening 'https://h/seg1.ts' for reading; then http://h2/x done");
}

TEST(FfmpegExtras, OwnOptionsAreTakenOutAndHonoured)
{
    // Static, so that the lambda below can reach it without a capture. It outlives the test, hence
    // the clear() for a second run in the same process.
    static std::vector<std::string> lines;
    lines.clear();
    vel::setLogCallback([](int32_t, const char* text, int64_t) { lines.emplace_back(text); });
    vel::setLogEnabled(true, 0);

    // Must start as null: av_dict_set allocates the dictionary at the first entry and changes this
    // pointer.
    AVDictionary* options = nullptr;
    for (const char* name : {"report_sid", "report_url", "http_report_sid", "use_private_jitter", "cache_path",
                             "use_ipv4"})
        av_dict_set(&options, name, "1", 0);
    av_dict_set(&options, "use_discont_fix", "1", 0);
    av_dict_set(&options, "max_cache_filesize", "12345", 0);
    // The value is no hex key, so no "decryption_key" may come of it, and the loop over the log
    // lines checks that the value is not written out either.
    av_dict_set(&options, "decryption_key_Tarn", "not-a-hex-secret", 0);
    av_dict_set(&options, "referer", "http://r/", 0);
    InputExtras extras;
    // Takes the address of the pointer because entries are both removed and added here: of the ten
    // set above only referer is left, and three new ones join it.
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
    // Freeing also sets the pointer to null, which lets the next part of the test start again with
    // an empty dictionary.
    av_dict_free(&options);
    for (const auto& line : lines)
        EXPECT_EQ(line.find("not-a-hex-secret"), std::string::npos) << line;

    // A well-formed key of 32 hex digits, 16 bytes, moves to FFmpeg's plain "decryption_key", and
    // the name with the suffix disappears.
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

    // Undone here because later tests in this process would otherwise go on adding to the list.
    vel::setLogEnabled(false, 2);
    vel::setLogCallback(nullptr);
}

TEST(FfmpegExtras, LocalFilesAreNotOpened)
{
    InputExtras extras;
    // Allocated by hand because attach() has to reach the context before the input is opened.
    AVFormatContext* ctx = avformat_alloc_context();
    extras.attach(ctx);
    // A real, playable file, so a failed open comes from what attach() set up and not from a
    // missing or broken input.
    const std::string path = kelvo::testing::h264AacMp4().string();
    EXPECT_LT(avformat_open_input(&ctx, path.c_str(), nullptr, nullptr), 0);
    // On failure avformat_open_input frees the context it was given and sets the pointer to null,
    // so nothing is left to free here.
    EXPECT_EQ(ctx, nullptr);
}

TEST(FfmpegExtras, ClientErrorsWillNotRecover)
{
    // Five different 4xx codes become one value. The end of the input, an I/O error, a 5xx answer,
    // an abort and success come back unchanged, so a caller can still tell them apart.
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
        // Counts the failing calls too, which is how the test sees whether the body was asked
        // again after its time-out.
        if (self->reads++ > 0)
            return AVERROR(ETIMEDOUT);
        // Never more than the caller's buffer holds, even if that is under 100 bytes.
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
    // Has to come from av_malloc, since the context may replace the buffer and frees it with
    // FFmpeg's own functions.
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
    // The first read of the body brings 100 bytes and the second times out. avio_read then returns
    // the 100 it has, not the error, which makes two reads in all.
    EXPECT_EQ(avio_read(part, out.data(), static_cast<int>(out.size())), 100);
    EXPECT_EQ(body.reads, 2);
    // The kept error answers these three calls, so the count stays at 2. Without it each call
    // would wait for the body's read limit once more.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(avio_read(part, out.data(), static_cast<int>(out.size())), AVERROR(ETIMEDOUT));
    EXPECT_EQ(body.reads, 2);
    EXPECT_EQ(part->error, AVERROR(ETIMEDOUT));

    // Unwrapping hands the inner context back to the caller, who has to free it. The buffer goes
    // first and through inner->buffer, because avio_context_free leaves it alone and the pointer
    // from above may be out of date.
    EXPECT_EQ(unwrapPart(part), inner);
    av_freep(&inner->buffer);
    avio_context_free(&inner);
}

TEST(FfmpegExtras, DemuxerNamesAndEndedPlaylists)
{
    EXPECT_TRUE(isHlsDemuxer("hls"));
    EXPECT_TRUE(isHlsDemuxer("hls,applehttp"));
    EXPECT_FALSE(isHlsDemuxer("mpegts"));
    // A missing demuxer name or context counts as "no" instead of being read.
    EXPECT_FALSE(isHlsDemuxer(nullptr));
    EXPECT_FALSE(endedLivePlaylist(nullptr, AVERROR_EOF));
}

TEST(FfmpegExtras, RotationComesFromTheDisplayMatrix)
{
    // ffmpeg 5.1 turns a "rotate" tag on a copied stream into a counter-clockwise
    // display matrix; the expected angles are how ffmpeg's own autorotation shows them.
    const std::string upright = kelvo::testing::videoOnlyMp4().string();
    for (const auto& [angle, clockwise] : {std::pair{0, 0}, std::pair{90, 270}, std::pair{180, 180}, std::pair{270, 90}}) {
        // The angle is part of the name, so each turn has a file of its own. With "-c copy" the
        // pictures are not encoded again and only the matrix differs: a tag of 90 is expected as
        // 270 clockwise.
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
    // An entry goes as a whole: for -5 the #EXTINF, the byte range after it and a.ts all
    // disappear, or the tags would attach to the next address. A huge finite duration is cut to
    // 2147483.000 and its entry kept, whereas "inf" drops the entry. Line ends come out as a plain
    // \n.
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
        // The same address twice means no redirect, so the entries' own addresses are not
        // rewritten.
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
    // Both ways of naming itself are covered: a plain line relative to the playlist, and a URI
    // attribute with a path from the root. Each resolves to the full address including ?sig=1, and
    // the first takes its #EXT-X-STREAM-INF line along.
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
    // Only VOD promises that the playlist is complete. An EVENT playlist, or one without a type,
    // may still grow, so marking it would end a live input early.
    const struct {
        const char* type;
        bool marked;
    } cases[] = {{"#EXT-X-PLAYLIST-TYPE:VOD\n", true}, {"#EXT-X-PLAYLIST-TYPE:EVENT\n", false}, {"", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        const CleanedPlaylist cleaned = cleanPlaylist("#EXTM3U\n" + std::string(c.type) + segments, url, url);
        EXPECT_EQ(cleaned.markedEnded, c.marked);
        // The flag and the text have to agree, as the caller may rely on either.
        EXPECT_EQ(cleaned.text.find("#EXT-X-ENDLIST") != std::string::npos, c.marked);
    }
    // With the end mark already there nothing is added, so the flag stays false although the type
    // is VOD.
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
    // After a reset neither the shift nor the old end counts, so 5 stays 5 although it lies far
    // behind 10000.
    continuity.reset();
    packet->stream_index = 0;
    packet->dts = packet->pts = 5;
    continuity.apply(packet, ms);
    EXPECT_EQ(packet->dts, 5);
    av_packet_free(&packet);
}

TEST(TimestampContinuity, AfterASeekAPartWhoseClockLeptAwayContinuesWhereTheSeekWasTo)
{
    const AVRational ms{1, 1000};
    // The seek goes to 8000 ms. A first packet at 7960 or 13000 keeps its time, but 20000 is taken
    // as another clock and moved by -12000, so 20010 becomes 8010. From 2000 the shift is +6000.
    // In the last case the run has reached 8040 plus 10, so the step back to 3000 continues at
    // 8050, even though it comes on the other stream.
    const struct {
        const char* name;
        std::vector<int64_t> dts;  // stream 0 and 1 in turn, from the first packet after the seek to 8 s
        std::vector<int64_t> seen;
    } cases[] = {
        {"the container's clock is there", {7960, 8000, 8000, 8040}, {7960, 8000, 8000, 8040}},
        {"a gap is no jump", {13000, 13010, 13040}, {13000, 13010, 13040}},
        {"it leapt ahead", {20000, 20010, 20040}, {8000, 8010, 8040}},
        {"it stepped back", {2000, 2010, 2040}, {8000, 8010, 8040}},
        {"it leapt, then steps back as it goes on", {20000, 20010, 20040, 3000}, {8000, 8010, 8040, 8050}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TimestampContinuity continuity;
        // In microseconds, unlike the packets, whose times are in milliseconds.
        continuity.resetAt(8'000'000);
        AVPacket* packet = av_packet_alloc();
        std::vector<int64_t> seen;
        for (size_t i = 0; i < c.dts.size(); ++i) {
            // Alternating streams show that the shift found on the first packet is shared and not
            // worked out per stream.
            packet->stream_index = static_cast<int>(i % 2);
            packet->dts = packet->pts = c.dts[i];
            packet->duration = 10;
            continuity.apply(packet, ms);
            seen.push_back(packet->dts);
        }
        EXPECT_EQ(seen, c.seen);
        av_packet_free(&packet);
    }
}

TEST(HlsSegmentTimeline, DurationsAreReadAsTheDemuxerReadsThem)
{
    // Mixes both kinds of line end, trailing spaces and a blank line. An #EXTINF serves one
    // address only: c.ts uses up the 0, so d.ts has none left.
    const std::string playlist =
        "#EXTM3U\r\n#EXT-X-TARGETDURATION:3\r\n#EXTINF:2.002000,\r\na.ts\r\n#EXTINF:3.083333, title\r\n"
        "#EXT-X-BYTERANGE:100@0\r\nb.ts  \r\n#EXTINF:0,\nc.ts\n\n#EXT-X-DISCONTINUITY\nd.ts\n#EXTINF:4\n";
    // 2.002 s is truncated from just below 2002000 us, as the demuxer does.
    EXPECT_EQ(segmentDurationsUs(playlist), (std::vector<int64_t>{2'001'999, 3'083'333, 1000}))
        << "a segment of no length lasts 1 ms; an address without #EXTINF and an #EXTINF without one are none";
    // Each segment holds its start but not its end: the first covers 0 to 1999999 and the second
    // 2000000 to 4999999. A time before the first or from 5000000 on lies in no segment.
    const std::vector<int64_t> durations{2'000'000, 3'000'000};
    EXPECT_FALSE(segmentAt(durations, -1));
    EXPECT_EQ(segmentAt(durations, 0)->index, 0u);
    EXPECT_EQ(segmentAt(durations, 2'000'000)->index, 1u);
    EXPECT_EQ(segmentAt(durations, 2'000'000)->startUs, 2'000'000);
    EXPECT_EQ(segmentAt(durations, 4'999'999)->index, 1u);
    EXPECT_FALSE(segmentAt(durations, 5'000'000));
}

// The first packets a demuxer hands on, as "stream:dts:key".
std::vector<std::string> firstPackets(AVFormatContext* input, int count)
{
    std::vector<std::string> packets;
    AVPacket* packet = av_packet_alloc();
    // Also stops at the end of the input or on an error, so near the end the list may be shorter
    // than count.
    while (static_cast<int>(packets.size()) < count && av_read_frame(input, packet) >= 0) {
        packets.push_back(std::to_string(packet->stream_index) + ":" + std::to_string(packet->dts) + ":" +
                          ((packet->flags & AV_PKT_FLAG_KEY) ? "key" : "-"));
        // Each successful read hands over a new reference to the data, which has to be dropped
        // before the packet is used again.
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    return packets;
}

AVFormatContext* openLesson(const std::filesystem::path& playlist)
{
    // The caller closes the context. Both failures end in null, because avformat_close_input
    // clears the pointer as well.
    AVFormatContext* input = nullptr;
    if (avformat_open_input(&input, playlist.c_str(), nullptr, nullptr) < 0)
        return nullptr;
    if (avformat_find_stream_info(input, nullptr) < 0)
        avformat_close_input(&input);
    return input;
}

TEST(HlsSegmentTimeline, ASeekFromTheSegmentStartHandsOnWhatTheDemuxersOwnSeekDoes)
{
    // HLS lessons as the muxer cuts them (every segment starts on a key frame),
    // with segment lengths that are whole, long decimals and rounded, and the
    // sound's packets first in one of them.
    const auto lesson = [](const char* name, const char* rate, const char* keys, std::vector<std::string> more) {
        std::vector<std::string> args{"-f", "lavfi", "-i", std::string("testsrc2=size=160x120:rate=") + rate + ":duration=12",
                                      "-f", "lavfi", "-i", "sine=sample_rate=44100:duration=12"};
        // Placed after both inputs, because ffmpeg applies options to the next file named, which
        // here is the output.
        args.insert(args.end(), more.begin(), more.end());
        for (const char* arg : {"-c:v", "libx264", "-g", keys, "-sc_threshold", "0", "-pix_fmt", "yuv420p", "-c:a",
                                "aac", "-f", "hls", "-hls_playlist_type", "vod"})
            args.emplace_back(arg);
        return kelvo::testing::fixture({name, "m3u8", args});
    };
    // Key frames set the real lengths: 60 pictures at 30000/1001 last 2.002 s. At 24 a second, 37
    // last about 1.54 s, so the first cut at or after 3 s comes at picture 74, which is 3.083333
    // s.
    const std::filesystem::path lessons[] = {
        kelvo::testing::hlsVod(),
        lesson("ntsc-hls-2s", "30000/1001", "60", {"-hls_time", "2"}),
        lesson("film-hls-3s-sound-first", "24", "37", {"-map", "1:a", "-map", "0:v", "-bf", "3", "-hls_time", "3"}),
    };
    // Two demuxers open a segment at each of some 400 seeks.
    const int logLevel = av_log_get_level();
    av_log_set_level(AV_LOG_WARNING);
    for (const auto& playlist : lessons) {
        SCOPED_TRACE(playlist.filename().string());
        const auto durations = segmentDurationsUs(kelvo::testing::readFile(playlist));
        ASSERT_FALSE(durations.empty());
        // Two contexts on the same playlist, since a seek moves the demuxer: one seeks by itself,
        // the other through segmentSeek.
        AVFormatContext* own = openLesson(playlist);
        AVFormatContext* ours = openLesson(playlist);
        ASSERT_TRUE(own && ours);
        int64_t firstDtsUs = AV_NOPTS_VALUE;
        AVPacket* packet = av_packet_alloc();
        // Packets without a dts are skipped. The time is brought to microseconds, the unit of the
        // durations and targets it is used with. Reading ahead does no harm, as each comparison
        // starts with a seek.
        while (firstDtsUs == AV_NOPTS_VALUE && av_read_frame(ours, packet) >= 0) {
            if (packet->dts != AV_NOPTS_VALUE)
                firstDtsUs = av_rescale_q(packet->dts, ours->streams[packet->stream_index]->time_base, {1, AV_TIME_BASE});
            av_packet_unref(packet);
        }
        av_packet_free(&packet);
        int compared = 0;
        // Steps of 97 ms land at ever different places within the segments. The range runs 500 ms
        // past the end so that refused seeks are compared too; 12 s give about 129 targets.
        for (int64_t targetMs = 0; targetMs < own->duration / 1000 + 500; targetMs += 97) {
            // Seek times count from the container's clock, which need not start at 0.
            const int64_t timestampUs = own->start_time + targetMs * 1000;
            const int ownResult = av_seek_frame(own, -1, timestampUs, AVSEEK_FLAG_BACKWARD);
            const auto seek = segmentSeek(ours, durations, firstDtsUs, timestampUs);
            // The timestamp is in the time base of the stream named with it. AVSEEK_FLAG_ANY lets
            // the seek stop at a picture that is no key frame. A target outside the segments
            // counts as a failed seek.
            const int ourResult =
                seek ? av_seek_frame(ours, seek->stream, seek->timestamp, AVSEEK_FLAG_BACKWARD | AVSEEK_FLAG_ANY) : -1;
            ASSERT_EQ(ownResult >= 0, ourResult >= 0) << targetMs << " ms";
            if (ownResult < 0)
                continue;
            // Stream order, times and key flags of eight packets must match, so landing a picture
            // early or late shows up.
            ASSERT_EQ(firstPackets(own, 8), firstPackets(ours, 8)) << targetMs << " ms";
            ++compared;
        }
        // Without this the test would pass even if every seek failed on both sides and nothing was
        // compared.
        EXPECT_GT(compared, 100);
        avformat_close_input(&own);
        avformat_close_input(&ours);
    }
    av_log_set_level(logLevel);
}

}  // namespace
