// A player's clocks and the cache target that buffering waits for.
#pragma once

#include "port/critical_section.h"

#include <cstdint>

namespace vel {

class Velplayer;

class AvSyncManager {
public:
    explicit AvSyncManager(Velplayer* player) : player_(player) {}

    // Back to the state of a new playback with the given minimum cache.
    void reset(int32_t minimumCacheMs);

    // 0 while the player's sync group has two or more members.
    int32_t cacheTarget();
    // Doubles the target after an underrun, within the configured ceiling.
    void growCacheTarget();

    int64_t audioClock();
    void setAudioClock(int64_t ms);
    int64_t currentVideoTime();
    int64_t firstVideoTime();
    // Records the time stamp of a video frame handed to display or decode.
    void setCurrentVideoTime(int64_t ms);
    // Current video time minus the first, 0 before any frame.
    int64_t position();
    bool noAudioStream();
    void setNoAudioStream(bool noAudio);

private:
    CriticalSection lock_;
    Velplayer* const player_;
    int32_t cacheTarget_ = 300;
    uint32_t lastGrowthTick_ = 0;
    int64_t currentVideoTime_ = 0;
    int64_t firstVideoTime_ = -1;
    int64_t audioClock_ = 0;
    bool noAudio_ = false;
};

}  // namespace vel
