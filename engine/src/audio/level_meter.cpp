// Level meter.
#include "audio/level_meter.h"

#include <cstdlib>
#include <cstring>

namespace vel {

// Keeps a short history of PCM loudness and turns it into one number for display. Audio blocks
// come in through add, which stores one mean per block, and read averages the stored means. Both
// share the armed flag and the queue under the mutex, but add sums the samples with the lock
// released, so a long block does not hold up a reader. Nothing is measured until read has been
// called once.
void LevelMeter::add(const uint8_t* pcm, int32_t length, int32_t channels)
{
    if (channels <= 0)
        return;
    const int32_t frames = length / (2 * channels);
    if (frames <= 0)
        return;
    {
        std::lock_guard lock(mutex_);
        if (!armed_)
            return;
    }
    int64_t sum = 0;
    for (int32_t i = 0; i < frames; ++i) {
        int16_t sample;
        std::memcpy(&sample, pcm + static_cast<ptrdiff_t>(i) * 2 * channels, sizeof sample);
        sum += std::abs(static_cast<int>(sample));
    }
    std::lock_guard lock(mutex_);
    // Eight blocks at most are remembered; the oldest makes room for the new one.
    if (levels_.size() >= 8)
        levels_.pop_front();
    levels_.push_back(sum / frames);
}

int32_t LevelMeter::read(float volume)
{
    std::lock_guard lock(mutex_);
    if (!armed_) {
        armed_ = true;
        return 0;
    }
    if (levels_.empty())
        return 0;
    int64_t total = 0;
    for (int64_t level : levels_)
        total += level;
    // A mean of 16384 gives 16384 * 255 / 32768 = 127, and full scale 32768 gives 255.
    auto scaled = static_cast<int32_t>(total / static_cast<int64_t>(levels_.size()) * 255 / 32768);
    // Silence in stored blocks still reads as 1, which the volume below can bring to 0. A volume
    // outside 0 to 1 is ignored.
    if (scaled < 1)
        scaled = 1;
    if (volume >= 0.0f && volume <= 1.0f)
        scaled = static_cast<int32_t>(static_cast<float>(scaled) * volume);
    return scaled;
}

}  // namespace vel
