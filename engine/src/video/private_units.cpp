// Private NAL units. Every walk advances by at least one byte per step and is
// bounded by the packet's length.
#include "video/private_units.h"

#include "foundation/engine_log.h"
#include "video/nal_units.h"

#include <algorithm>
#include <optional>

namespace vel {
namespace {

// Reads the service's own NAL units out of a compressed packet, for H.264 and HEVC, without
// decoding any picture. One entry point looks at the first unit alone to classify the packet; the
// other walks the units ahead of the first slice, collecting times and passing unescaped data to a
// callback. Both find units through the same helper, which hides whether start codes or length
// prefixes separate them. The caller's framing must therefore match the packet. No state is kept
// here; the unescape buffer belongs to the caller.
constexpr const char* kTag = "[VideoManager]";

enum class UnitRole { kOther, kStreamTime, kSecondTime, kData };

// Maps the codec's unit type to a role, so the walk needs no codec cases of its own. The same
// number means different things in the two codecs, so the type must come from nalType with the
// same codec id.
UnitRole roleOf(int32_t type, int32_t codecId)
{
    if (codecId == kCodecH264) {
        switch (type) {
        case 19: return UnitRole::kStreamTime;
        case 18: return UnitRole::kSecondTime;
        case 20: case 22: return UnitRole::kData;
        default: return UnitRole::kOther;
        }
    }
    switch (type) {
    case 43: return UnitRole::kStreamTime;
    case 42: return UnitRole::kSecondTime;
    case 44: return UnitRole::kData;
    default: return UnitRole::kOther;
    }
}

bool isSlice(int32_t type, int32_t codecId)
{
    if (codecId == kCodecH264)
        return type == 1 || type == 5;
    // HEVC type 0 is a slice too, but it is left to the caller, which stops on type 0 for either
    // codec.
    return (type >= 1 && type <= 9) || (type >= 16 && type <= 23);
}

struct UnitBounds {
    size_t header;  // offset of the NAL header
    size_t end;     // one past the unit's last byte
};

// The unit at `position`, or nullopt where the walk ends: 4 bytes or fewer
// left or no start code (start codes), a length field that does not fit or a
// unit without a header (length prefixes).
std::optional<UnitBounds> unitAt(const uint8_t* data, size_t length, size_t position, NalFraming framing)
{
    if (framing.lengthPrefixed()) {
        const auto unit = lengthPrefixedUnit(data, length, position, framing);
        if (!unit || unit->length == 0)
            return std::nullopt;
        return UnitBounds{unit->offset, unit->offset + unit->length};
    }
    // More than 4 bytes must remain so that the header byte exists even after a 4-byte start code.
    // The subtraction cannot wrap, as the walk's position is never beyond the length.
    if (length - position <= 4)
        return std::nullopt;
    const int32_t start = startCodeLength(data + position, length - position);
    if (start == 0)
        return std::nullopt;
    // The end is searched from the start code, not from the header. With two 4-byte codes back to
    // back, the end equals the header offset and the unit is empty, which callers must allow for.
    return UnitBounds{position + static_cast<size_t>(start), nalUnitEnd(data, length, position)};
}

}  // namespace

PacketMarker packetMarker(const uint8_t* data, size_t length, int32_t codecId, NalFraming framing)
{
    if (!data)
        return PacketMarker::kNone;
    // Only offset 0 is examined, so a marker placed behind another unit is not noticed.
    const auto unit = unitAt(data, length, 0, framing);
    if (!unit)
        return PacketMarker::kNone;
    const int32_t type = nalType(data[unit->header], codecId);
    if (type == (codecId == kCodecH264 ? 11 : 37))
        return PacketMarker::kEndOfStream;
    if (type == (codecId == kCodecH264 ? 17 : 41))
        return PacketMarker::kSenderInBackground;
    return PacketMarker::kNone;
}

std::optional<int64_t> decodeUnitTime(const uint8_t* payload, size_t length)
{
    // The last byte used is at index 10, hence at least 11 bytes.
    if (length <= 10)
        return std::nullopt;
    // Bytes 2, 5 and 8 keep the sender's payload free of start-code patterns.
    static constexpr size_t kTimeBytes[] = {0, 1, 3, 4, 6, 7, 9, 10};
    // Big-endian, built unsigned so that shifting into the top bit is well defined. Time bytes 00
    // 00 00 00 00 01 02 03, with the three filler bytes skipped, give 0x010203, which is 66051.
    uint64_t value = 0;
    for (size_t index : kTimeBytes)
        value = (value << 8) | payload[index];
    return static_cast<int64_t>(value);
}

std::optional<size_t> unescapeUnit(const uint8_t* payload, size_t length, std::vector<uint8_t>& out)
{
    // The buffer only grows, so a caller that passes the same vector again pays for the allocation
    // once. Its size is not the payload size; the returned count is.
    if (out.size() < kUnescapeBufferBytes)
        out.resize(kUnescapeBufferBytes);
    size_t written = 0;
    int zeros = 0;
    for (size_t i = 0; i < length; ++i) {
        const uint8_t byte = payload[i];
        // After two zeros a 3 is dropped and the count restarts, while 0, 1 or 2 is refused: 00 00
        // 03 01 becomes 00 00 01, but a bare 00 00 01 gives nullopt.
        if (zeros >= 2) {
            if (byte == 3) {
                zeros = 0;
                continue;
            }
            if (byte < 3)
                return std::nullopt;
        }
        // Tested just before storing, so dropped bytes do not count towards the limit and exactly
        // kUnescapeBufferBytes of output still fits.
        if (written >= kUnescapeBufferBytes)
            return std::nullopt;
        out[written++] = byte;
        zeros = byte == 0 ? zeros + 1 : 0;
    }
    return written;
}

PrivateUnitResult scanPrivateUnits(const uint8_t* data, size_t length, int32_t codecId, NalFraming framing,
                                   std::vector<uint8_t>& unescapeBuffer,
                                   const std::function<void(const uint8_t*, size_t)>& onData)
{
    PrivateUnitResult result;
    if (!data)
        return result;
    const size_t headerBytes = static_cast<size_t>(nalHeaderBytes(codecId));
    size_t position = 0;
    while (const auto unit = unitAt(data, length, position, framing)) {
        const int32_t type = nalType(data[unit->header], codecId);
        // Ends the walk at the picture data, so units behind the first slice are not read and
        // large slices are not searched for their end more than once.
        if (type == 0 || isSlice(type, codecId))
            break;
        const size_t end = unit->end;
        const size_t payloadStart = unit->header + headerBytes;
        // A unit can be shorter than its header, such as a one-byte HEVC unit. Clamping then gives
        // an empty payload at the unit's end instead of a pointer past it and a wrapped length.
        const uint8_t* payload = data + std::min(payloadStart, end);
        const size_t payloadLength = end > payloadStart ? end - payloadStart : 0;
        switch (roleOf(type, codecId)) {
        case UnitRole::kStreamTime:
        case UnitRole::kSecondTime: {
            const auto time = decodeUnitTime(payload, payloadLength);
            if (!time) {
                engineLog(1, "%s can not find data for unit type 18/19 \n ", kTag);
                break;
            }
            engineLog(1, "%s find a frame with unit type 18/19  frame time is %lld \n", kTag,
                      static_cast<long long>(*time));
            (roleOf(type, codecId) == UnitRole::kStreamTime ? result.streamTime : result.secondTime) = *time;
            break;
        }
        case UnitRole::kData: {
            const auto unescaped = unescapeUnit(payload, payloadLength, unescapeBuffer);
            if (!unescaped) {
                engineLog(3, "%s nal_to_rbsp failed \n", kTag);
                break;
            }
            // An empty payload unescapes successfully, so the callback can receive a length of 0.
            // The next data unit overwrites these bytes.
            onData(unescapeBuffer.data(), *unescaped);
            break;
        }
        case UnitRole::kOther:
            break;
        }
        // Reached after failures as well, because the breaks above leave only the switch: one bad
        // unit does not hide those behind it.
        position = end;
    }
    return result;
}

}  // namespace vel
