// Start codes and NAL unit types of H.264 and HEVC byte streams.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vel {

constexpr int32_t kCodecH264 = 27;  // FFmpeg's id; every other video codec reads HEVC headers
constexpr int32_t kCodecHevc = 173;

inline int32_t nalType(uint8_t header, int32_t codecId)
{
    return codecId == kCodecH264 ? (header & 0x1F) : ((header >> 1) & 0x3F);
}

inline int32_t nalHeaderBytes(int32_t codecId)
{
    return codecId == kCodecH264 ? 1 : 2;
}

// 4 for 00 00 00 01, 3 for 00 00 01, 0 when `data` does not begin with a start code.
inline int32_t startCodeLength(const uint8_t* data, size_t length)
{
    if (length >= 4 && data[0] == 0 && data[1] == 0 && data[2] == 0 && data[3] == 1)
        return 4;
    if (length >= 3 && data[0] == 0 && data[1] == 0 && data[2] == 1)
        return 3;
    return 0;
}

// Where the unit that begins at `from` ends: the next start code searched from
// 4 bytes into the unit (its leading zero included in a 4-byte code), or `length`.
inline size_t nalUnitEnd(const uint8_t* data, size_t length, size_t from)
{
    for (size_t i = from + 4; i + 3 <= length; ++i) {
        if (data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1)
            return (i > from + 4 && data[i - 1] == 0) ? i - 1 : i;
    }
    return length;
}

}  // namespace vel
