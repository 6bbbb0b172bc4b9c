// The sync rule's table.
#include "video/sync_level.h"

#include "video/skip_level.h"

namespace vel {

// Picks the skip level for a video lag by testing falling thresholds, and asks for a flush from
// 425 up. The current level matters above 4000 and in two middle bands.
SyncDecision decideSyncLevel(int64_t lag, int32_t currentLevel)
{
    if (lag > 4000) {
        // Far behind: alternate between the two heaviest levels, flushing each time.
        if (currentLevel == kSkipLevel3)
            return {kSkipLevel5, true, "diff > VELPLAYER_SYNCHRONIZE_THRESHOLD_OVER"};
        return {kSkipLevel3, true, "diff > VELPLAYER_SYNCHRONIZE_THRESHOLD_MAX"};
    }
    if (lag >= 425)
        return {kSkipLevel3, true, "diff > VELPLAYER_SYNCHRONIZE_THRESHOLD_MAX"};
    // At a lag of 300, level 3 stays 3, while level 0 or 1 becomes 2.
    if (lag >= 266)
        return {currentLevel > kSkipLevel1 ? currentLevel : kSkipLevel2, false,
                "diff > VELPLAYER_SYNCHRONIZE_THRESHOLD_HIGH"};
    if (lag >= 101)
        return {kSkipLevel1, false, "diff > VELPLAYER_SYNCHRONIZE_THRESHOLD_LOW"};
    // Keeping the level from 53 to 100 stops it from flipping around one threshold.
    if (lag >= 53)
        return {currentLevel, false, nullptr};
    return {kSkipNone, false, "diff <VELPLAYER_SYNCHRONIZE_THRESHOLD_MIN"};
}

}  // namespace vel
