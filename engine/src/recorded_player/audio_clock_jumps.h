// The audio clock across a jump in the sound's time stamps (a part of the stream
// left out, a discontinuity): the sound the output already holds still plays at
// its own times, so the jump reaches the clock only once the output gets to it.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>

namespace vel {

class AudioClockJumps {
public:
    // A chunk covering `coveredMs` of the stream from `pts` was handed to the
    // output, which plays what it held before it for `beforeMs` more (wall ms
    // from `nowMs`). Returns what to take off the clock the chunk's own time
    // stamp gives: the jumps whose sound is not heard yet.
    int64_t handedOver(int64_t pts, int64_t coveredMs, int64_t beforeMs, int64_t nowMs);
    // The sound starts again (opening, a seek): what came before is not followed.
    void restart();

private:
    struct Jump {
        int64_t heardAtMs;  // monotonic ms at which the sound after the jump is heard
        int64_t byMs;
    };

    std::optional<int64_t> expectedPts_;
    // One per chunk at most, and only while the output holds sound from before it.
    std::deque<Jump> pending_;
};

}  // namespace vel
