// Audio clock across time stamp jumps.
#include "recorded_player/audio_clock_jumps.h"

#include "foundation/engine_log.h"

#include <cstdlib>

namespace vel {
namespace {

// Encoded audio frames and the chunks cut from them follow each other to a few
// milliseconds; a step wider than this is the stream's time jumping.
constexpr int64_t kJumpMs = 200;

}  // namespace

int64_t AudioClockJumps::handedOver(int64_t pts, int64_t coveredMs, int64_t beforeMs, int64_t nowMs)
{
    while (!pending_.empty() && pending_.front().heardAtMs <= nowMs)
        pending_.pop_front();
    if (expectedPts_ && std::llabs(pts - *expectedPts_) > kJumpMs) {
        engineLog(2, "%s the sound's time jumps from %lld to %lld, heard in %lld ms \n", "[AVSYNC]",
                  static_cast<long long>(*expectedPts_), static_cast<long long>(pts), static_cast<long long>(beforeMs));
        pending_.push_back({nowMs + beforeMs, pts - *expectedPts_});
    }
    expectedPts_ = pts + coveredMs;
    int64_t unheard = 0;
    for (const Jump& jump : pending_)
        unheard += jump.byMs;
    return unheard;
}

void AudioClockJumps::restart()
{
    expectedPts_.reset();
    pending_.clear();
}

}  // namespace vel
