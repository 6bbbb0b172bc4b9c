// Picture sizes from sequence parameter sets: real encoder output and hostile bytes.
#include "video/sps_parser.h"

#include "demuxed_video.h"

#include <kelvo_testing/fixtures.h>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace vel {
namespace {

// Checks that parseSpsSize gets the picture size out of a sequence parameter set, from three kinds
// of input. Known sizes come from baselineSps, which turns an SpsFields into bytes through
// BitWriter; the field defaults describe 320x240, so a case names just what differs. Malformed
// bytes may give a size or none, but a size must stay in range. Real streams come from media
// fixtures, where the set is searched for in the first packet and its size compared with the
// demuxed one. Built and real sets alike reach the parser without their one-byte unit header.
class BitWriter {
public:
    void bit(uint32_t value)
    {
        // A new byte starts at zero, so bits that are not written, such as the padding after the
        // stop bit, read as 0.
        if (count_ % 8 == 0)
            bytes_.push_back(0);
        if (value)
            bytes_.back() |= static_cast<uint8_t>(0x80 >> (count_ % 8));
        ++count_;
    }
    void bits(uint64_t value, int count)
    {
        for (int i = count - 1; i >= 0; --i)
            bit(static_cast<uint32_t>((value >> i) & 1));
    }
    // Exp-Golomb code: value + 1 in binary, behind one zero fewer than it has digits. 19 gives
    // code 20 and length 4, so 0000 and then 10100.
    void ue(uint64_t value)
    {
        const uint64_t code = value + 1;
        int length = 0;
        while ((code >> length) > 1)
            ++length;
        bits(0, length);
        bits(code, length + 1);
    }
    // Folds signed values into the unsigned code: 1, -1 and 2 are written as 1, 2 and 3.
    void se(int64_t value) { ue(value > 0 ? static_cast<uint64_t>(2 * value - 1) : static_cast<uint64_t>(-2 * value)); }
    const std::vector<uint8_t>& bytes() const { return bytes_; }

private:
    std::vector<uint8_t> bytes_;
    int count_ = 0;
};

struct SpsFields {
    uint64_t widthInMbsMinus1 = 19;
    uint64_t heightInMapUnitsMinus1 = 14;
    bool frameMbsOnly = true;
    uint64_t cropRight = 0;
    uint64_t cropBottom = 0;
    uint64_t pocType = 0;
    uint64_t pocCycle = 0;
};

std::vector<uint8_t> baselineSps(const SpsFields& f)
{
    BitWriter w;
    w.bits(66, 8);
    w.bits(0, 8);
    w.bits(30, 8);
    w.ue(0);
    w.ue(0);
    w.ue(f.pocType);
    if (f.pocType == 0) {
        w.ue(2);
    } else if (f.pocType == 1) {
        w.bit(0);
        w.se(1);
        w.se(-1);
        w.ue(f.pocCycle);
        // The cap lies above the 256 of the refused case, so that set carries its full cycle and
        // is not merely cut short.
        for (uint64_t i = 0; i < f.pocCycle && i < 300; ++i)
            w.se(2);
    }
    w.ue(1);
    w.bit(0);
    w.ue(f.widthInMbsMinus1);
    w.ue(f.heightInMapUnitsMinus1);
    w.bit(f.frameMbsOnly ? 1 : 0);
    if (!f.frameMbsOnly)
        w.bit(0);
    w.bit(1);
    const bool crop = f.cropRight || f.cropBottom;
    w.bit(crop ? 1 : 0);
    if (crop) {
        // The offsets go out as left, right, top, bottom; left and top stay 0.
        w.ue(0);
        w.ue(f.cropRight);
        w.ue(0);
        w.ue(f.cropBottom);
    }
    w.bit(0);  // no VUI
    w.bit(1);  // stop bit
    return w.bytes();
}

struct SpsCase {
    const char* name;
    SpsFields fields;
    std::optional<SpsSize> expected;
};

TEST(SpsParser, SizesFromBuiltParameterSets)
{
    // 13 macroblocks are 208 pixels, less 4 crop units of 2 gives 200. With interlaced map units,
    // 8 of them cover 32 lines each, 256 in all, and a crop unit is 4 lines: 256 - 2 * 4 = 248.
    const std::vector<SpsCase> cases = {
        {"320x240", {}, SpsSize{320, 240}},
        {"cropped to 200x120", {12, 7, true, 4, 4}, SpsSize{200, 120}},
        {"interlaced map units", {19, 7, false}, SpsSize{320, 256}},
        {"interlaced crop counts four lines", {19, 7, false, 0, 2}, SpsSize{320, 248}},
        {"poc type 1 with a short cycle", {19, 14, true, 0, 0, 1, 3}, SpsSize{320, 240}},
        {"poc cycle beyond the standard", {19, 14, true, 0, 0, 1, 256}, std::nullopt},
        {"crop larger than the picture", {0, 0, true, 20, 0}, std::nullopt},
        {"width beyond the limit", {1100, 14}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto bytes = baselineSps(c.fields);
        const auto size = parseSpsSize(bytes.data(), bytes.size());
        ASSERT_EQ(size.has_value(), c.expected.has_value());
        if (size) {
            EXPECT_EQ(size->width, c.expected->width);
            EXPECT_EQ(size->height, c.expected->height);
        }
    }
}

TEST(SpsParser, HostileBytesStayBounded)
{
    // The empty input may hand over a null pointer along with size 0.
    const std::vector<std::vector<uint8_t>> inputs = {
        {},
        {0x42},
        std::vector<uint8_t>(64, 0x00),
        std::vector<uint8_t>(64, 0xFF),
        // High profile with a scaling matrix whose lists never reach a zero scale.
        {100, 0, 40, 0xF8, 0xFF, 0xFF, 0xFF, 0xFF},
    };
    for (const auto& input : inputs) {
        const auto size = parseSpsSize(input.data(), input.size());
        if (size) {
            EXPECT_GT(size->width, 0);
            EXPECT_GT(size->height, 0);
            EXPECT_LE(size->width, kMaxSpsSide);
            EXPECT_LE(size->height, kMaxSpsSide);
        }
    }
}

// The parameter set of each first key frame as x264 writes it.
TEST(SpsParser, SizesOfEncodedStreams)
{
    const std::vector<kelvo::testing::MediaSpec> mediaSpecs = {
        {"sps-200x120", "mp4",
         {"-f", "lavfi", "-i", "testsrc2=size=200x120:rate=25:duration=0.2", "-c:v", "libx264", "-pix_fmt",
          "yuv420p"}},
        {"sps-baseline-176x100", "mp4",
         {"-f", "lavfi", "-i", "testsrc2=size=176x100:rate=25:duration=0.2", "-c:v", "libx264", "-profile:v",
          "baseline", "-pix_fmt", "yuv420p"}},
        {"sps-interlaced", "mp4",
         {"-f", "lavfi", "-i", "testsrc2=size=352x288:rate=25:duration=0.2", "-c:v", "libx264", "-pix_fmt",
          "yuv420p", "-flags", "+ildct+ilme", "-x264opts", "tff=1"}},
    };
    for (const auto& media : mediaSpecs) {
        SCOPED_TRACE(media.name);
        const auto video = test::demuxVideo(kelvo::testing::fixture(media), true);
        ASSERT_FALSE(video.packets.empty());
        const auto& bytes = video.packets.front().bytes;
        std::optional<SpsSize> size;
        // A 4-byte start code matches at its last three bytes. The bound leaves at least one byte
        // behind the unit header, and type 7 is the parameter set.
        for (size_t i = 0; i + 4 < bytes.size(); ++i) {
            if (bytes[i] == 0 && bytes[i + 1] == 0 && bytes[i + 2] == 1 && (bytes[i + 3] & 0x1F) == 7) {
                size = parseSpsSize(bytes.data() + i + 4, bytes.size() - i - 4);
                break;
            }
        }
        ASSERT_TRUE(size.has_value());
        EXPECT_EQ(size->width, video.width);
        EXPECT_EQ(size->height, video.height);
    }
}

}  // namespace
}  // namespace vel
