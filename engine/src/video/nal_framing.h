// How the NAL units of a packet are delimited: start codes or length prefixes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace vel {

// Packets from MP4 or FLV (avcC/hvcC extradata) put a big-endian length of
// `lengthSize` bytes before each unit instead of a start code. Such a length
// can look like a start code (a unit of 256 to 511 bytes begins 00 00 01 xx),
// so a packet is read the way its decoder reads it, never by guessing from
// its first bytes.
struct NalFraming {
    int32_t lengthSize = 0;  // 1 to 4; 0 for start codes

    bool lengthPrefixed() const { return lengthSize > 0; }
};

// The framing FFmpeg's H.264 or HEVC decoder takes from this extradata: avcC
// or hvcC mean length prefixes, anything else (none, or parameter sets with
// start codes) means start codes. Other codecs always use start codes.
NalFraming framingFromExtradata(int32_t codecId, const uint8_t* extradata, size_t size);

struct LengthPrefixedUnit {
    size_t offset;  // of the unit's header, just after its length
    size_t length;
};

// The unit whose length field starts at `position`; nullopt when the field
// does not fit or the unit runs past the end of the packet.
std::optional<LengthPrefixedUnit> lengthPrefixedUnit(const uint8_t* data, size_t length, size_t position,
                                                     NalFraming framing);

}  // namespace vel
