// Player settings.
#include "player/player_settings.h"

#include "foundation/engine_log.h"

#include <cmath>
#include <cstring>

namespace vel {
namespace {

// Supplies the settings a new player starts with and resolves the "use the default" marker in a
// block passed to set(). The store copies the block and resolves it under its mutex, and get()
// returns a copy, so a reader never sees a half-resolved block or keeps a reference into the
// store.
constexpr int32_t kDefault = VELPLAYER_SETTING_DEFAULT;

void replaceDefault(int32_t& field, int32_t value)
{
    if (field == kDefault)
        field = value;
}

// The rate field is a float: a zero rate, -1000.0 and the integer marker -1000
// written over it by a caller filling every field alike all mean "default".
bool isDefaultRate(float rate)
{
    int32_t bits = 0;
    // Copies the bits because the integer -1000, read as a float, is a NaN: both float comparisons
    // below fail for it and only the bit pattern identifies it.
    std::memcpy(&bits, &rate, sizeof bits);
    return std::fabs(rate) <= 0.000001f || rate == static_cast<float>(kDefault) || bits == kDefault;
}

}  // namespace

PlayerSettings defaultPlayerSettings()
{
    PlayerSettings s{};
    s.minCacheTime = 300;
    s.maxCacheTime = 5000;
    s.speedUpThreshold = 10000;
    s.speedUpRate = 2.0f;
    s.lagReconnectLimit = 20000;
    s.lateDropTime = 2000;
    s.roveve_buffering_first = 300;
    s.roveve_buffering_max_time = 2000;
    s.roveve_reopen_time = 5000;
    s.roveve_use_hls_discontinuity = 1;
    return s;
}

// The result can differ from defaultPlayerSettings(): a marker in roveve_buffering_max_time
// becomes 1000 and one in roveve_reopen_time becomes 0, where a new player starts with 2000 and
// 5000.
void applySettingDefaults(PlayerSettings& s)
{
    // The unit follows cacheByPacketCount: the default is 6 packets when it is set and 300 ms
    // otherwise.
    if (s.minCacheTime == kDefault)
        s.minCacheTime = s.cacheByPacketCount ? 6 : 300;
    replaceDefault(s.maxCacheTime, 5000);
    replaceDefault(s.speedUpEnabled, 0);
    replaceDefault(s.speedUpThreshold, 10000);
    if (isDefaultRate(s.speedUpRate))
        s.speedUpRate = 2.0f;
    replaceDefault(s.lagReconnectEnabled, 0);
    replaceDefault(s.lagReconnectLimit, 20000);
    replaceDefault(s.startLateDrop, 0);
    replaceDefault(s.lateDropTime, 2000);
    replaceDefault(s.openTimeout, 0);
    replaceDefault(s.roveve_skip_detect_fullstreaminfo, 0);
    replaceDefault(s.roveve_buffering_first, 300);
    replaceDefault(s.roveve_buffering_max_time, 1000);
    if (s.roveve_reopen_time < 0)
        s.roveve_reopen_time = 0;
    if (s.useIpv4 < 0)
        s.useIpv4 = 0;
}

void PlayerSettingsStore::set(const PlayerSettings& settings)
{
    std::lock_guard lock(mutex_);
    settings_ = settings;
    applySettingDefaults(settings_);
    engineLog(2,
              "%s roveve_skip_detect_fullstreaminfo = %d,roveve_buffering_first = %d roveve_buffering_max_time = %d "
              "roveve_reopen_time = %d roveve_use_hls_discontinuity = %d\n",
              "[MediaPlayer]", settings_.roveve_skip_detect_fullstreaminfo, settings_.roveve_buffering_first,
              settings_.roveve_buffering_max_time, settings_.roveve_reopen_time,
              settings_.roveve_use_hls_discontinuity);
}

PlayerSettings PlayerSettingsStore::get() const
{
    std::lock_guard lock(mutex_);
    return settings_;
}

}  // namespace vel
