// The video decoder on encoded files: frame kinds, both packet framings, skip levels.
#include "video/ffmpeg_video_decoder.h"
#include "video/skip_level.h"

#include "demuxed_video.h"

#include <kelvo_testing/fixtures.h>

#include <gtest/gtest.h>

#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace vel {
namespace {

// Feeds demuxed packets to the video decoder and checks what reaches a collecting sink. The table
// test covers frame size, kind and colour range for container and start-code framing; two tests
// cover a decoder that is not open and broken input. The last two walk through a file packet by
// packet, since a wanted skip level takes effect during a later decode call and depends on whether
// that packet is a key frame.
struct SeenFrame {
    int32_t width;
    int32_t height;
    int32_t kind;
    int64_t pts;
    bool fullRange;
};

class CollectingSink : public VideoFrameSink {
public:
    // Keeps only the properties the tests compare and no plane pointers, so nothing here depends
    // on how long the picture data lives.
    bool onDecodedFrame(const VelVideoFrame& frame, const FrameColour& colour) override
    {
        frames.push_back({frame.width, frame.height, frame.kind, frame.pts, colour.fullRange});
        return true;
    }
    std::vector<SeenFrame> frames;
};

struct DecodeCase {
    const char* name;
    std::filesystem::path file;
    bool annexB;  // live framing: opened by codec id alone
    int32_t kind;
    bool fullRange;
};

// Ten frames (0.4 s at 25 fps) in a pixel format with an alpha plane, which FFV1 stores as it is.
std::filesystem::path alphaMkv()
{
    return kelvo::testing::fixture({"alpha-ffv1", "mkv",
                                    {"-f", "lavfi", "-i", "testsrc2=size=64x48:rate=25:duration=0.4", "-vf",
                                     "format=yuva420p", "-c:v", "ffv1"}});
}

std::filesystem::path fullRangeMp4()
{
    // The scale filter converts the samples to full range, while the colour options mark the
    // stream as such; the decoder test looks at the reported range.
    return kelvo::testing::fixture({"full-range-h264", "mp4",
                                    {"-f", "lavfi", "-i", "testsrc2=size=96x64:rate=25:duration=0.4", "-vf",
                                     "scale=out_range=full", "-color_range", "pc", "-pix_fmt", "yuvj420p", "-c:v",
                                     "libx264"}});
}

TEST(FFmpegVideoDecoder, DecodesEveryFrameWithItsKindAndRange)
{
    const std::vector<DecodeCase> cases = {
        {"h264 from the container", kelvo::testing::h264AacMp4(), false, VEL_FRAME_YUV420, false},
        {"h264 with start codes", kelvo::testing::h264AacMp4(), true, VEL_FRAME_YUV420, false},
        {"hevc with start codes", kelvo::testing::hevcMp4(), true, VEL_FRAME_YUV420, false},
        {"odd 4:4:4 converted to 4:2:0", kelvo::testing::oddSizeMp4(), false, VEL_FRAME_YUV420, false},
        {"4:2:0 with alpha becomes RGBA", alphaMkv(), false, VEL_FRAME_RGBA, false},
        {"full range", fullRangeMp4(), false, VEL_FRAME_YUV420, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto video = test::demuxVideo(c.file, c.annexB);
        FFmpeg_VideoDecoder decoder;
        CollectingSink sink;
        decoder.setSink(&sink);
        // With start codes the parameter sets travel inside the packets, so the codec id has to be
        // enough. Container packets need the stream's parameters.
        ASSERT_TRUE(decoder.openDecoder(video.codecId, c.annexB ? nullptr : video.parameters));
        for (const auto& packet : video.packets)
            EXPECT_GE(decoder.decode(packet.packet()), 0);
        // Reordering codecs keep a few pictures back until more packets come.
        EXPECT_GE(sink.frames.size() + 4, video.packets.size());
        // For a clip of four packets or fewer the bound above would hold with no frames at all,
        // and front() below needs one.
        ASSERT_FALSE(sink.frames.empty());
        for (const auto& frame : sink.frames) {
            EXPECT_EQ(frame.width, video.width);
            EXPECT_EQ(frame.height, video.height);
            EXPECT_EQ(frame.kind, c.kind);
            EXPECT_EQ(frame.fullRange, c.fullRange);
        }
        EXPECT_EQ(sink.frames.front().pts, 0);
    }
}

TEST(FFmpegVideoDecoder, WithoutAContextNothingIsDecoded)
{
    FFmpeg_VideoDecoder decoder;
    uint8_t bytes[8] = {0, 0, 0, 1, 0x65, 0, 0, 0};
    MediaPacket packet{bytes, 8, kPacketVideo, 0, 1, 0, 0, 0, 0};
    // Decoding before any successful open must return -1, and opening an unknown codec id must
    // leave the decoder closed.
    EXPECT_EQ(decoder.decode(packet), -1);
    EXPECT_FALSE(decoder.openDecoder(999999));
    EXPECT_FALSE(decoder.isOpen());
}

TEST(FFmpegVideoDecoder, GarbageIsReportedNotFatal)
{
    FFmpeg_VideoDecoder decoder;
    CollectingSink sink;
    decoder.setSink(&sink);
    ASSERT_TRUE(decoder.openDecoder(AV_CODEC_ID_H264));
    std::vector<uint8_t> bytes = {0, 0, 0, 1, 0x67, 0xFF, 0xFF, 0xFF, 0, 0, 1, 0x65, 0x88, 0x80, 0x40};
    MediaPacket packet{bytes.data(), static_cast<int32_t>(bytes.size()), kPacketVideo, 0, 1, 0, 0, 0, 0};
    // Either 0 or a negative result is accepted; what matters is that the call returns and no
    // picture reaches the sink.
    EXPECT_LE(decoder.decode(packet), 0);
    EXPECT_TRUE(sink.frames.empty());
}

TEST(FFmpegVideoDecoder, RaisingIsImmediateLoweringWaitsForAKeyFrame)
{
    const auto video = test::demuxVideo(kelvo::testing::h264AacMp4(), false);
    FFmpeg_VideoDecoder decoder;
    CollectingSink sink;
    decoder.setSink(&sink);
    ASSERT_TRUE(decoder.openDecoder(video.codecId, video.parameters));
    size_t next = 0;
    auto decodeNext = [&] { decoder.decode(video.packets.at(next++).packet()); };

    decodeNext();  // key frame at level 0
    decoder.setWantedLevel(kSkipLevel3);
    // If this packet were a key frame, the next check could not show that raising the level needs
    // none.
    ASSERT_FALSE(video.packets.at(next).record.key);
    decodeNext();
    EXPECT_EQ(decoder.currentLevel(), kSkipLevel3);

    decoder.setWantedLevel(kSkipNone);
    // The old level must hold for each packet up to the next key frame. If the file had no further
    // key frame, at() would throw and fail the test instead of reading past the end.
    while (!video.packets.at(next).record.key) {
        decodeNext();
        EXPECT_EQ(decoder.currentLevel(), kSkipLevel3);
    }
    decodeNext();
    EXPECT_EQ(decoder.currentLevel(), kSkipNone);

    // A level outside the table is taken as it is and changes no setting.
    decoder.setWantedLevel(4);
    decodeNext();
    EXPECT_EQ(decoder.currentLevel(), 4);
}

TEST(FFmpegVideoDecoder, HevcLeavingLevelFiveSkipsPicturesBeforeTheKeyFrame)
{
    const auto video = test::demuxVideo(kelvo::testing::hevcMp4(), false);
    FFmpeg_VideoDecoder decoder;
    CollectingSink sink;
    decoder.setSink(&sink);
    ASSERT_TRUE(decoder.openDecoder(video.codecId, video.parameters));
    decoder.setWantedLevel(kSkipLevel5);

    size_t next = 0;
    EXPECT_GE(decoder.decode(video.packets.at(next++).packet()), 0);
    // Plays out the first group at level 5, leaving next on the second key frame.
    while (!video.packets.at(next).record.key)
        decoder.decode(video.packets.at(next++).packet());
    ASSERT_EQ(decoder.currentLevel(), kSkipLevel5);

    decoder.setWantedLevel(kSkipNone);
    // Packets come in decode order, so pictures following the key frame may have earlier display
    // times. Such pictures can refer to ones from before the key frame.
    const int64_t keyPts = video.packets.at(next).record.pts;
    decoder.decode(video.packets.at(next++).packet());
    EXPECT_EQ(decoder.currentLevel(), kSkipNone);
    int heldBack = 0;
    // Covers the packets up to the following key frame. With a key frame at 400 ms, a packet at
    // 360 ms must return 0, while one at 440 ms is decoded without a check on its result.
    for (; next < video.packets.size() && !video.packets[next].record.key; ++next) {
        const auto& packet = video.packets[next];
        const int result = decoder.decode(packet.packet());
        if (packet.record.pts < keyPts) {
            EXPECT_EQ(result, 0);
            ++heldBack;
        }
    }
    // Without this check the test would pass on a file that has no such pictures and prove
    // nothing.
    EXPECT_GT(heldBack, 0) << "the fixture has no pictures reordered before its key frames";
}

}  // namespace
}  // namespace vel
