// Framing of H.264 and HEVC packets, decided as FFmpeg's decoders decide it.
#include "video/nal_framing.h"

#include "video/nal_units.h"

namespace vel {
namespace {

// avcC: version 1, profile, compatibility, level, then 6 reserved bits and lengthSizeMinusOne.
constexpr size_t kAvcLengthByte = 4;
constexpr size_t kAvcMinimumBytes = 7;
// hvcC: the length byte follows the 21 bytes of the general profile and format fields.
constexpr size_t kHevcLengthByte = 21;

}  // namespace

NalFraming framingFromExtradata(int32_t codecId, const uint8_t* extradata, size_t size)
{
    if (!extradata)
        return {};
    if (codecId == kCodecH264) {
        if (size >= kAvcMinimumBytes && extradata[0] == 1)
            return {(extradata[kAvcLengthByte] & 0x03) + 1};
        return {};
    }
    if (codecId == kCodecHevc) {
        const bool hvcc = size > 3 && (extradata[0] != 0 || extradata[1] != 0 || extradata[2] > 1);
        if (!hvcc)
            return {};
        // FFmpeg reads a missing length byte as 0, a length size of 1.
        return {size > kHevcLengthByte ? (extradata[kHevcLengthByte] & 0x03) + 1 : 1};
    }
    return {};
}

std::optional<LengthPrefixedUnit> lengthPrefixedUnit(const uint8_t* data, size_t length, size_t position,
                                                     NalFraming framing)
{
    const auto lengthSize = static_cast<size_t>(framing.lengthSize);
    if (lengthSize == 0 || position > length || length - position < lengthSize)
        return std::nullopt;
    size_t unitLength = 0;
    for (size_t i = 0; i < lengthSize; ++i)
        unitLength = (unitLength << 8) | data[position + i];
    const size_t offset = position + lengthSize;
    if (unitLength > length - offset)
        return std::nullopt;
    return LengthPrefixedUnit{offset, unitLength};
}

}  // namespace vel
