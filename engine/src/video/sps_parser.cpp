// H.264 sequence parameter set reader. Every loop is bounded by a fixed count,
// never by a value from the stream alone.
#include "video/sps_parser.h"

namespace vel {
namespace {

// Reads the picture size from an H.264 sequence parameter set by walking its fields in bitstream
// order. Many fields vary in length, so parseSpsSize has to consume each one that comes before the
// size, and a single wrong step shifts all later values. BitReader keeps the position and yields
// ones past the end, which stops an Exp-Golomb prefix at once, so truncated input still finishes
// and its result faces the final range check.
class BitReader {
public:
    BitReader(const uint8_t* data, size_t length) : data_(data), bits_(length * 8) {}

    uint32_t bit()
    {
        if (position_ >= bits_) {
            ++position_;
            return 1;
        }
        // Bits are taken from the top of each byte: position 10 is byte 1, shifted right by 5.
        const uint32_t value = (data_[position_ / 8] >> (7 - position_ % 8)) & 1u;
        ++position_;
        return value;
    }

    uint64_t bits(int count)
    {
        uint64_t value = 0;
        for (int i = 0; i < count; ++i)
            value = (value << 1) | bit();
        return value;
    }

    void skip(int count) { bits(count); }

    // Exp-Golomb; at most 32 leading zeros are counted.
    uint64_t ue()
    {
        // 00101 has two leading zeros; the loop also consumes the 1, the last two bits read as 1,
        // and the result is 3 + 1 = 4.
        int zeros = 0;
        while (zeros < 32 && bit() == 0)
            ++zeros;
        return ((uint64_t{1} << zeros) - 1) + bits(zeros);
    }

    int64_t se()
    {
        // Codes 1, 2, 3, 4 map to 1, -1, 2, -2.
        const uint64_t code = ue();
        const auto magnitude = static_cast<int64_t>((code + 1) / 2);
        return (code & 1) ? magnitude : -magnitude;
    }

private:
    const uint8_t* data_;
    size_t bits_;
    size_t position_ = 0;
};

void skipScalingList(BitReader& reader, int size)
{
    int64_t last = 8;
    int64_t next = 8;
    // A next of 0 means the rest of the list repeats the last value and has no deltas in the
    // stream, so reading on would lose the position.
    for (int j = 0; j < size && next != 0; ++j) {
        const int64_t delta = reader.se();
        // The second modulo keeps the result in 0 to 255: last 8 with delta -10 gives 254, not -2.
        next = ((last + delta) % 256 + 256) % 256;
        if (next != 0)
            last = next;
    }
}

// The standard caps the cycle at 255 entries; a larger count is not a parameter set.
constexpr uint64_t kMaxPocCycle = 255;

}  // namespace

std::optional<SpsSize> parseSpsSize(const uint8_t* payload, size_t length)
{
    if (!payload || length == 0)
        return std::nullopt;
    BitReader reader(payload, length);
    const uint64_t profileIdc = reader.bits(8);
    reader.skip(8);
    reader.skip(8);  // level_idc
    reader.ue();     // seq_parameter_set_id
    // Profiles from 100 up are read as having chroma, bit depth and scaling fields, which Baseline
    // (66), Main (77) and Extended (88) lack.
    if (profileIdc >= 100) {
        if (reader.ue() == 3)  // chroma_format_idc
            reader.skip(1);
        reader.ue();  // bit_depth_luma_minus8
        reader.ue();  // bit_depth_chroma_minus8
        reader.skip(1);
        if (reader.bit()) {
            for (int list = 0; list < 8; ++list) {
                if (reader.bit())
                    skipScalingList(reader, list < 6 ? 16 : 64);
            }
        }
    }
    reader.ue();  // log2_max_frame_num_minus4
    const uint64_t pocType = reader.ue();
    if (pocType == 0) {
        reader.ue();
    } else if (pocType == 1) {
        reader.skip(1);
        reader.se();
        reader.se();
        const uint64_t cycle = reader.ue();
        // Checked before the loop, since ue can return values in the billions.
        if (cycle > kMaxPocCycle)
            return std::nullopt;
        for (uint64_t i = 0; i < cycle; ++i)
            reader.se();
    }
    reader.ue();  // max_num_ref_frames
    reader.skip(1);
    const uint64_t widthInMbsMinus1 = reader.ue();
    const uint64_t heightInMapUnitsMinus1 = reader.ue();
    const uint64_t frameMbsOnly = reader.bit();
    if (!frameMbsOnly)
        reader.skip(1);
    reader.skip(1);
    uint64_t cropLeft = 0, cropRight = 0, cropTop = 0, cropBottom = 0;
    if (reader.bit()) {
        cropLeft = reader.ue();
        cropRight = reader.ue();
        cropTop = reader.ue();
        cropBottom = reader.ue();
    }
    // Every term is at most 2^33, so the arithmetic stays far inside int64.
    const int64_t width = static_cast<int64_t>((widthInMbsMinus1 + 1) * 16) -
                          2 * static_cast<int64_t>(cropLeft + cropRight);
    // For 1080 progressive lines the stream has 67 map units minus one and a bottom crop of 4: 68
    // * 16 - 4 * 2 = 1080. With field coding a map unit covers two macroblock rows, so 33 and a
    // crop of 2 give the same height.
    const int64_t height = static_cast<int64_t>((2 - frameMbsOnly) * (heightInMapUnitsMinus1 + 1) * 16) -
                           static_cast<int64_t>(cropTop + cropBottom) * (frameMbsOnly ? 2 : 4);
    // The sizes are signed, so a crop larger than the picture comes out negative and is refused
    // here.
    if (width <= 0 || height <= 0 || width > kMaxSpsSide || height > kMaxSpsSide)
        return std::nullopt;
    return SpsSize{static_cast<int32_t>(width), static_cast<int32_t>(height)};
}

}  // namespace vel
