// Fuzz target: the private-unit scan and the packet markers over network bytes.
#include "video/private_units.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const int32_t codecId = (data[0] & 1) ? 173 : 27;
    // Kept across inputs, as the video manager keeps it.
    static std::vector<uint8_t> buffer;
    vel::packetMarker(data + 1, size - 1, codecId);
    vel::scanPrivateUnits(data + 1, size - 1, codecId, buffer, [](const uint8_t* unit, size_t length) {
        size_t sum = 0;
        for (size_t i = 0; i < length; ++i)
            sum += unit[i];
        (void)sum;
    });
    return 0;
}
