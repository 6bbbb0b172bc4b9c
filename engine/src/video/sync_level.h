// How far the video lags behind the audio decides how much decoding work to skip.
#pragma once

#include <cstdint>

namespace vel {

struct SyncDecision {
    int32_t level;
    bool flushFrames;  // the queued frames are too late to show: drop them all
    const char* log;   // null when this lag is not logged
};

// `lag` is the audio clock minus the frame's time, ms.
SyncDecision decideSyncLevel(int64_t lag, int32_t currentLevel);

}  // namespace vel
