// Fuzz target: SEI units from the network, through the parser and the store.
#include "video/sei_parser.h"
#include "video/sei_store.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    // The first byte picks the codec (bit 0) and the framing (bits 1 and 2), the rest is the packet.
    const bool hevc = (data[0] & 1) != 0;
    static constexpr int32_t kLengthSizes[] = {0, 1, 2, 4};
    const vel::NalFraming framing{kLengthSizes[(data[0] >> 1) & 3]};
    if (auto record = vel::parseSei(data + 1, size - 1, 1000, hevc, framing)) {
        size_t bytes = 0;
        for (const auto& entry : record->entries) {
            // Touch every byte an entry claims, so an over-long entry shows up.
            for (int32_t i = 0; i < entry.length; ++i)
                bytes += entry.data[i];
        }
        (void)bytes;
    }
    vel::SeiStore store;
    store.setHevc(hevc);
    store.parse(data + 1, size - 1, 1000, framing);
    store.take(1005);
    return 0;
}
