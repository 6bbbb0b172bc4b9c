// Spaces an animated GIF's frames one frame period apart and skips frames that
// come closer together than the period or the minimum interval.
#pragma once

#include <cstdint>
#include <optional>

namespace vel {

class GifPacer {
public:
    // frameRate is the effective (encoded) rate, never 0.
    GifPacer(int32_t frameRate, int32_t minFrameIntervalMs);

    // The frame's place in the output in frame periods, or nothing when it is skipped.
    std::optional<int64_t> place(int64_t ptsMs);

private:
    int64_t intervalMs_;
    int64_t lastPtsMs_ = -1;
    int64_t nextTick_ = -1;
};

}  // namespace vel
