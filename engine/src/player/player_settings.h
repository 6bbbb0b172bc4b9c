// A player's settings block with its mutex and the default replacements of the set export.
#pragma once

#include "velplayer_api.h"

#include <mutex>

namespace vel {

// The settings a new player starts with.
PlayerSettings defaultPlayerSettings();
// Applies the replacements for -1000 (and the other stated conditions) in field order.
void applySettingDefaults(PlayerSettings& settings);

class PlayerSettingsStore {
public:
    PlayerSettingsStore() : settings_(defaultPlayerSettings()) {}

    void set(const PlayerSettings& settings);
    PlayerSettings get() const;

private:
    mutable std::mutex mutex_;
    PlayerSettings settings_;
};

}  // namespace vel
