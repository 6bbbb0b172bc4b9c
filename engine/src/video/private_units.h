// The service's private NAL units: stream times and opaque data carried in the video.
#pragma once

#include "video/nal_framing.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace vel {

constexpr size_t kUnescapeBufferBytes = 524288;

// What the first unit of a packet says about the packet as a whole.
enum class PacketMarker { kNone, kEndOfStream, kSenderInBackground };

PacketMarker packetMarker(const uint8_t* data, size_t length, int32_t codecId, NalFraming framing);

// Time of a time unit's payload (after the NAL header); nullopt for 10 bytes or fewer.
std::optional<int64_t> decodeUnitTime(const uint8_t* payload, size_t length);

// Removes emulation-prevention bytes into `out` (at most kUnescapeBufferBytes);
// nullopt when the payload holds a forbidden sequence or does not fit.
std::optional<size_t> unescapeUnit(const uint8_t* payload, size_t length, std::vector<uint8_t>& out);

struct PrivateUnitResult {
    int64_t streamTime = 0;  // from a stream-time unit, 0 when none
    int64_t secondTime = 0;  // from the other time unit, 0 when none
};

// Walks the units of one packet up to its first slice. Each data unit that
// unescapes cleanly is handed to `onData` (bytes valid only during the call).
PrivateUnitResult scanPrivateUnits(const uint8_t* data, size_t length, int32_t codecId, NalFraming framing,
                                   std::vector<uint8_t>& unescapeBuffer,
                                   const std::function<void(const uint8_t*, size_t)>& onData);

}  // namespace vel
