// Fuzz target: sequence parameter sets from the network.
#include "video/sps_parser.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

// Hands raw bytes to parseSpsSize and aborts if a returned size has a side below 1 or above
// kMaxSpsSide; no size is accepted.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto picture = vel::parseSpsSize(data, size);
    if (picture && (picture->width <= 0 || picture->height <= 0 || picture->width > vel::kMaxSpsSide ||
                    picture->height > vel::kMaxSpsSide))
        std::abort();
    return 0;
}
