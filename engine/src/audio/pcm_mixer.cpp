// PCM mixing.
#include "audio/pcm_mixer.h"

#include <algorithm>
#include <cmath>

namespace vel {

// Scales each input sample by whole hundredths of the volume, drops the fraction and adds it to
// the output in double, so the sum cannot wrap before it is clamped: 30000 plus 5000 becomes
// 32767.
void mixPcm(int16_t* out, const int16_t* in, size_t samples, float volume)
{
    const int hundredths = static_cast<int>(volume * 100.0f);
    for (size_t i = 0; i < samples; ++i) {
        const double scaled = std::trunc(static_cast<double>(in[i]) * hundredths / 100.0);
        const double sum = static_cast<double>(out[i]) + scaled;
        out[i] = static_cast<int16_t>(std::clamp(sum, -32768.0, 32767.0));
    }
}

}  // namespace vel
