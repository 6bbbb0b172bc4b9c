// Player clocks and cache target.
#include "audio/av_sync_manager.h"

#include "foundation/engine_log.h"
#include "player/velplayer.h"
#include "port/tick_clock.h"
#include "registry/group_table.h"

#include <algorithm>
#include <mutex>

namespace vel {

// Keeps the clocks and the cache target behind one lock, so different threads can read and set
// them. reset() starts a playback, setCurrentVideoTime() then fixes the origin that position()
// measures from, and growCacheTarget() adjusts the target until the next reset().
void AvSyncManager::reset(int32_t minimumCacheMs)
{
    std::lock_guard lock(lock_);
    cacheTarget_ = minimumCacheMs;
    currentVideoTime_ = 0;
    firstVideoTime_ = -1;
    audioClock_ = 0;
}

int32_t AvSyncManager::cacheTarget()
{
    // The group is looked up before lock_ is taken. The stored target is not changed, so it
    // applies again once the group falls below two members.
    if (player_) {
        GroupTable* table = player_->groupTable();
        if (table) {
            const auto entry = table->entry(player_->groupId());
            if (entry && entry->members >= 2)
                return 0;
        }
    }
    std::lock_guard lock(lock_);
    return cacheTarget_;
}

void AvSyncManager::growCacheTarget()
{
    int32_t ceiling = 5000;
    int32_t playMode = 0;
    bool background = false;
    if (player_) {
        ceiling = player_->settings().maxCacheTime;
        playMode = player_->playMode();
        background = player_->senderInBackground();
        if (playMode & kPlayModeLateDrop)
            ceiling /= 2;
    } else {
        engineLog(3, "%s velplayer getMaxCacheTime no playersetting!!!! \n", "[Velplayer]");
    }
    std::lock_guard lock(lock_);
    lastGrowthTick_ = tickMs();
    // With a ceiling of 5000 and no mode set, 300 grows to 600, 1200, 2400, 4800 and then stays at
    // 5000.
    int32_t target = cacheTarget_ * 2;
    if (target < 3000 && (playMode & kPlayModeBuffering))
        target = 3000;
    target = std::min(target, ceiling);
    // Applied after the ceiling and therefore stronger: late drop cuts 5000 to 2500, yet a
    // background sender still gets 3000.
    if (background)
        target = 3000;
    cacheTarget_ = target;
    engineLog(2, "%s no more packets, add cache time to %d\n", "[Velplayer]", target);
}

int64_t AvSyncManager::audioClock()
{
    std::lock_guard lock(lock_);
    return audioClock_;
}

void AvSyncManager::setAudioClock(int64_t ms)
{
    std::lock_guard lock(lock_);
    audioClock_ = ms;
}

int64_t AvSyncManager::currentVideoTime()
{
    std::lock_guard lock(lock_);
    return currentVideoTime_;
}

int64_t AvSyncManager::firstVideoTime()
{
    std::lock_guard lock(lock_);
    return firstVideoTime_;
}

void AvSyncManager::setCurrentVideoTime(int64_t ms)
{
    std::lock_guard lock(lock_);
    currentVideoTime_ = ms;
    // Negative means no start recorded yet; later frames leave it alone. With 4000 first and 4500
    // now, position() gives 500.
    if (firstVideoTime_ < 0)
        firstVideoTime_ = ms;
}

int64_t AvSyncManager::position()
{
    std::lock_guard lock(lock_);
    return firstVideoTime_ < 0 ? 0 : currentVideoTime_ - firstVideoTime_;
}

bool AvSyncManager::noAudioStream()
{
    std::lock_guard lock(lock_);
    return noAudio_;
}

void AvSyncManager::setNoAudioStream(bool noAudio)
{
    std::lock_guard lock(lock_);
    noAudio_ = noAudio;
}

}  // namespace vel
