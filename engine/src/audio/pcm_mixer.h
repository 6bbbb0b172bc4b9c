// Adds one PCM block into the device buffer at a volume, saturating instead of wrapping.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vel {

// The volume counts in hundredths (1.0 adds the samples unchanged, 0 silences,
// above 1 amplifies with clipping).
void mixPcm(int16_t* out, const int16_t* in, size_t samples, float volume);

}  // namespace vel
