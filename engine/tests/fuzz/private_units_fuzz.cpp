// Fuzz target: the private-unit scan and the packet markers over network bytes.
#include "video/private_units.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    // The first byte picks the codec (bit 0) and the framing (bits 1 and 2).
    const int32_t codecId = (data[0] & 1) ? 173 : 27;
    static constexpr int32_t kLengthSizes[] = {0, 1, 2, 4};
    const vel::NalFraming framing{kLengthSizes[(data[0] >> 1) & 3]};
    // Kept across inputs, as the video manager keeps it.
    static std::vector<uint8_t> buffer;
    vel::packetMarker(data + 1, size - 1, codecId, framing);
    vel::scanPrivateUnits(data + 1, size - 1, codecId, framing, buffer, [](const uint8_t* unit, size_t length) {
        size_t sum = 0;
        for (size_t i = 0; i < length; ++i)
            sum += unit[i];
        (void)sum;
    });
    return 0;
}
