// Coded picture size from an H.264 sequence parameter set, read from network bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace vel {

struct SpsSize {
    int32_t width = 0;
    int32_t height = 0;
};

// The largest picture side taken from a parameter set; anything larger is noise
// and would only make the decoder allocate for a picture that never comes.
constexpr int32_t kMaxSpsSide = 16384;

// `payload` is the unit after the start code and its one-byte header, read as it
// stands (emulation-prevention bytes are not removed). Bits past the end read as
// 1. Nullopt when the size it gives is not a usable picture size.
std::optional<SpsSize> parseSpsSize(const uint8_t* payload, size_t length);

}  // namespace vel
