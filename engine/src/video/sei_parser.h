// User-data SEI messages carrying the service's application entries.
#pragma once

#include "video/nal_framing.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace vel {

// The entry as the host receives it by pointer with message -602.
struct SeiEntry {
    int32_t type;  // the entry's tag, or -1 for a payload of an unknown identifier
    int32_t length;
    const uint8_t* data;
};
static_assert(sizeof(SeiEntry) == 16, "the host reads 16-byte entries");

struct SeiRecord {
    static constexpr size_t kMaxEntries = 10;

    int64_t pts = 0;
    std::vector<SeiEntry> entries;          // data points into the matching payload
    std::vector<std::vector<uint8_t>> payloads;

    SeiRecord() = default;
    SeiRecord(const SeiRecord&) = delete;
    SeiRecord& operator=(const SeiRecord&) = delete;
    SeiRecord(SeiRecord&&) = default;
    SeiRecord& operator=(SeiRecord&&) = default;

    void add(int32_t type, const uint8_t* bytes, size_t length);
};

// The entries of the packet's first SEI unit; nullopt when it has none, or when
// the unit is malformed or holds more than kMaxEntries entries.
std::optional<SeiRecord> parseSei(const uint8_t* data, size_t length, int64_t pts, bool hevc, NalFraming framing);

}  // namespace vel
