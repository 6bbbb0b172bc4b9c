// SEI parsing. Lengths from the stream are checked against the bytes present
// before use; unit and entry counts have fixed ceilings.
#include "video/sei_parser.h"

#include "video/nal_units.h"

#include <algorithm>
#include <cstring>

namespace vel {
namespace {

// Finds the first SEI unit of a packet and turns its user-data messages into tagged entries.
// parseSei splits the packet by declared length prefixes or by start codes, picks the unit, strips
// its emulation-prevention bytes and walks the messages, storing entries through SeiRecord::add.
// Units are only offsets into the caller's packet, while the record copies its bytes and so
// outlives both the packet and the unescaped buffer. A message whose size does not fit discards
// the whole record, including entries already gathered.
constexpr size_t kMaxUnits = 50;
constexpr size_t kMaxUuidCEntries = 100;
constexpr size_t kUuidBytes = 16;

constexpr uint8_t kUuidA[kUuidBytes] = {0x8F, 0x6A, 0x37, 0x7F, 0x3E, 0xE4, 0x43, 0xEC,
                                        0x8C, 0x2E, 0xD6, 0xB3, 0x48, 0x3C, 0xF8, 0x52};
constexpr uint8_t kUuidB[kUuidBytes] = {'V', 'e', 'r', 'e', 'd', 'O', 'd', 'o',
                                        'd', ' ', 'v', 'O', 'd', 'o', 'd', ' '};
constexpr uint8_t kUuidC[kUuidBytes] = {0xFA, 0x32, 0x54, 0x3B, 0x35, 0x66, 0x47, 0xB1,
                                        0xB8, 0x02, 0x27, 0xD2, 0x8F, 0x5B, 0x8C, 0xA1};

// offset points at the start code or length field and length includes it, so the unit's header
// byte is at offset + prefix.
struct Unit {
    size_t offset;
    size_t length;
    size_t prefix;
};

// Reads a value coded as a run of 255s plus a final byte; false when the bytes run out.
bool readExtended(const std::vector<uint8_t>& data, size_t& position, size_t end, uint64_t& value)
{
    // The bytes FF 05 give 255 + 5 = 260 and leave position just after the 05. On false, value
    // holds the sum so far and position equals end.
    value = 0;
    while (position < end) {
        const uint8_t byte = data[position++];
        value += byte;
        if (byte != 255)
            return true;
    }
    return false;
}

// Units by the framing the decoder was opened with; the walk stops at a length
// that does not fit.
std::vector<Unit> splitDeclaredLengthPrefixed(const uint8_t* data, size_t length, NalFraming framing)
{
    std::vector<Unit> units;
    size_t position = 0;
    while (units.size() < kMaxUnits) {
        const auto unit = lengthPrefixedUnit(data, length, position, framing);
        if (!unit)
            break;
        const size_t prefix = static_cast<size_t>(framing.lengthSize);
        units.push_back({position, unit->length + prefix, prefix});
        position = unit->offset + unit->length;
    }
    return units;
}

// Start-code input: a packet that does not begin with a start code is taken
// for 4-byte length prefixes, as senders without a declared framing use them.
std::vector<Unit> splitStartCodes(const uint8_t* data, size_t length)
{
    std::vector<Unit> units;
    const bool startsWithLongCode = length >= 4 && data[0] == 0 && data[1] == 0 && data[2] == 0 && data[3] == 1;
    const bool lengthPrefixed =
        !startsWithLongCode && length >= 3 && (data[0] != 0 || data[1] != 0 || data[2] != 1);
    if (lengthPrefixed) {
        size_t position = 0;
        while (units.size() < kMaxUnits && position + 4 <= length) {
            // Big-endian length: 00 00 00 0A gives 10, a unit of 14 bytes with its prefix.
            // Widening before the shift keeps a top byte of 0x80 or more from overflowing int.
            const uint64_t unitLength = (uint64_t{data[position]} << 24) | (uint64_t{data[position + 1]} << 16) |
                                        (uint64_t{data[position + 2]} << 8) | data[position + 3];
            if (unitLength >= length || unitLength > length - position - 4)
                break;
            units.push_back({position, static_cast<size_t>(unitLength) + 4, 4});
            position += 4 + static_cast<size_t>(unitLength);
        }
        return units;
    }
    size_t position = 0;
    // Five bytes are room for the longest start code and one header byte.
    while (units.size() < kMaxUnits && length - position >= 5) {
        const int32_t start = startCodeLength(data + position, length - position);
        if (start == 0)
            break;
        const size_t end = nalUnitEnd(data, length, position);
        units.push_back({position, end - position, static_cast<size_t>(start)});
        position = end;
    }
    return units;
}

bool sameUuid(const uint8_t* bytes, const uint8_t (&uuid)[kUuidBytes])
{
    return std::memcmp(bytes, uuid, kUuidBytes) == 0;
}

}  // namespace

// Each call appends one payload and one entry, so the two lists match by index. Moving a record
// keeps the data pointers valid because the payload storage moves along with it; a copy would
// point into the original, which is why copying is deleted.
void SeiRecord::add(int32_t type, const uint8_t* bytes, size_t length)
{
    payloads.emplace_back(bytes, bytes + length);
    entries.push_back({type, static_cast<int32_t>(length), nullptr});
    // Re-point every entry: the payload list may have moved its elements.
    for (size_t i = 0; i < entries.size(); ++i)
        entries[i].data = payloads[i].data();
}

std::optional<SeiRecord> parseSei(const uint8_t* data, size_t length, int64_t pts, bool hevc, NalFraming framing)
{
    if (!data || length < 5)
        return std::nullopt;
    const int32_t codecId = hevc ? kCodecHevc : kCodecH264;
    // 39 is HEVC's prefix SEI type and 6 the H.264 SEI type; HEVC suffix SEI units, type 40, are
    // passed over.
    const int32_t seiType = hevc ? 39 : 6;
    const std::vector<Unit> units =
        framing.lengthPrefixed() ? splitDeclaredLengthPrefixed(data, length, framing) : splitStartCodes(data, length);
    const Unit* sei = nullptr;
    for (const Unit& unit : units) {
        // The length test comes first so that a unit with nothing after its prefix is not read for
        // a header.
        if (unit.length > unit.prefix && nalType(data[unit.offset + unit.prefix], codecId) == seiType) {
            sei = &unit;
            break;
        }
    }
    if (!sei)
        return std::nullopt;

    // The unit without its prefix, emulation-prevention bytes removed.
    std::vector<uint8_t> rbsp;
    rbsp.reserve(sei->length);
    int zeros = 0;
    for (size_t i = sei->offset + sei->prefix; i < sei->offset + sei->length; ++i) {
        const uint8_t byte = data[i];
        // 00 00 03 01 becomes 00 00 01. The count restarts after a dropped byte, so 00 00 03 00 00
        // 03 becomes four zeros.
        if (zeros >= 2 && byte == 3) {
            zeros = 0;
            continue;
        }
        rbsp.push_back(byte);
        zeros = byte == 0 ? zeros + 1 : 0;
    }

    SeiRecord record;
    record.pts = pts;
    const size_t end = rbsp.size();
    size_t position = static_cast<size_t>(nalHeaderBytes(codecId));
    while (position < end) {
        const uint8_t messageType = rbsp[position++];
        uint64_t size = 0;
        // The size must leave at least one byte after the body, where the unit's trailing bits
        // are, so a 20-byte body with exactly 20 bytes left is rejected.
        if (!readExtended(rbsp, position, end, size) || size >= end - position)
            return std::nullopt;
        const size_t bodyStart = position;
        const size_t bodyEnd = position + static_cast<size_t>(size);
        // Type 5 is unregistered user data, which opens with a 16-byte identifier; a payload with
        // nothing after the identifier is ignored.
        if ((messageType == 5 || messageType == 101) && size > kUuidBytes) {
            const uint8_t* uuid = rbsp.data() + bodyStart;
            const bool a = sameUuid(uuid, kUuidA), b = sameUuid(uuid, kUuidB), c = sameUuid(uuid, kUuidC);
            if (a || b || c) {
                const size_t limit = c ? kMaxUuidCEntries : 1;
                size_t at = bodyStart + kUuidBytes;
                for (size_t n = 0; n < limit && at < bodyEnd; ++n) {
                    // An entry is a tag byte, a length in the 255-run coding and the bytes
                    // themselves: 07 03 followed by three bytes is an entry of type 7 and length
                    // 3.
                    const uint8_t tag = rbsp[at++];
                    uint64_t entryLength = 0;
                    // The result can be ignored: when the length bytes run out, at equals bodyEnd,
                    // nothing remains and the entry is stored empty.
                    readExtended(rbsp, at, bodyEnd, entryLength);
                    // A length beyond the body is cut, not rejected: 40 declared with 25 left
                    // gives 25, or 24 when the unit's last byte is 0x80.
                    const size_t remaining = bodyEnd - at;
                    if (entryLength > remaining)
                        entryLength = remaining - ((remaining > 0 && rbsp.back() == 0x80) ? 1 : 0);
                    if (record.entries.size() == SeiRecord::kMaxEntries)
                        return std::nullopt;
                    record.add(tag, rbsp.data() + at, static_cast<size_t>(entryLength));
                    at += static_cast<size_t>(entryLength);
                }
            } else {
                if (record.entries.size() == SeiRecord::kMaxEntries)
                    return std::nullopt;
                // For an unknown identifier the whole body is kept, its 16 identifier bytes
                // included, so the host can tell what it is.
                record.add(-1, rbsp.data() + bodyStart, static_cast<size_t>(size));
            }
        }
        position = bodyEnd;
        // Without this stop a lone trailing 0x80 would be read as a message type with no size, and
        // the entries found so far would be lost.
        if (end - position <= 2)
            break;
    }
    if (record.entries.empty())
        return std::nullopt;
    return record;
}

}  // namespace vel
