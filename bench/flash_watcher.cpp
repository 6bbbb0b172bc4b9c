// Flash delivery times from the frame callback.
#include "flash_watcher.h"

#include "disk_audio_capture.h"

#include <chrono>

namespace engine_bench {

// Turns a stream of pictures into a list of flash times. The callback reduces each frame to a mean
// red value, compares it with the previous frame's state and records a time on the change from
// dark to bright. One mutex guards the list, the frame count and that state, so other threads can
// read or wait meanwhile.
double meanRed(const VelVideoFrame& frame)
{
    constexpr int kGrid = 8;
    const auto* pixels = static_cast<const uint8_t*>(frame.planes[0]);
    if (!pixels || frame.width <= 0 || frame.height <= 0)
        return 0;
    double sum = 0;
    for (int row = 0; row < kGrid; ++row) {
        // Samples cell centres: a height of 360 gives rows 22 to 337, never the border.
        const int y = (2 * row + 1) * frame.height / (2 * kGrid);
        for (int column = 0; column < kGrid; ++column) {
            const int x = (2 * column + 1) * frame.width / (2 * kGrid);
            sum += pixels[static_cast<size_t>(y) * static_cast<size_t>(frame.lineSizes[0]) + static_cast<size_t>(x) * 4];
        }
    }
    return sum / (kGrid * kGrid);
}

void FlashWatcher::callback(const VelVideoFrame* frame, int64_t user)
{
    // Taken before sampling and locking, so neither delays the recorded time.
    const double now = steadySeconds();
    auto* self = reinterpret_cast<FlashWatcher*>(user);
    const bool bright = meanRed(*frame) > 128;
    std::lock_guard lock(self->mutex_);
    ++self->frames_;
    // A flash lasting several frames counts once, at its first bright frame.
    if (bright && !self->bright_) {
        self->flashes_.push_back(now);
        self->arrived_.notify_all();
    }
    self->bright_ = bright;
}

std::vector<double> FlashWatcher::flashes()
{
    std::lock_guard lock(mutex_);
    return flashes_;
}

int64_t FlashWatcher::frames()
{
    std::lock_guard lock(mutex_);
    return frames_;
}

bool FlashWatcher::waitForFlashes(size_t count, double limitSeconds)
{
    std::unique_lock lock(mutex_);
    return arrived_.wait_for(lock, std::chrono::duration<double>(limitSeconds),
                             [&] { return flashes_.size() >= count; });
}

}  // namespace engine_bench
