/*
 * Numbers accepted frames 0, 1, 2 and so on, measuring each gap from the last accepted frame, so
 * skipped frames leave no holes in the count.
 */
#include "recorder/gif_pacer.h"

#include <algorithm>

namespace vel {

GifPacer::GifPacer(int32_t frameRate, int32_t minFrameIntervalMs)
    : intervalMs_(std::max<int64_t>(minFrameIntervalMs, 1000 / std::max(frameRate, 1)))
{
}

std::optional<int64_t> GifPacer::place(int64_t ptsMs)
{
    if (nextTick_ < 0) {
        lastPtsMs_ = ptsMs;
        nextTick_ = 0;
        return nextTick_;
    }
    // With an interval of 40 ms after a frame at 0, one at 39 is skipped and one at 40 becomes
    // tick 1.
    if (ptsMs < lastPtsMs_ + intervalMs_)
        return std::nullopt;
    lastPtsMs_ = ptsMs;
    return ++nextTick_;
}

}  // namespace vel
