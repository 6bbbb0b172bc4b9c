// The process-wide registry of players by handle, with the sync-group and shared-source tables.
#pragma once

#include "registry/close_finisher.h"
#include "registry/group_table.h"
#include "registry/shared_source_table.h"
#include "port/critical_section.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace vel {

class Velplayer;

class PlayerManager {
public:
    // Created on first use; lives until the process exits.
    static PlayerManager& instance();

    // Appends the player; its handle is the object's address.
    int64_t add(std::shared_ptr<Velplayer> player);
    // The registered player, pinned for as long as the caller holds it; null
    // (after the miss log line) when the handle is not registered.
    std::shared_ptr<Velplayer> find(int64_t handle);
    // Erases the handle and hands the player to the caller, who shuts it down
    // outside the registry lock.
    std::shared_ptr<Velplayer> remove(int64_t handle);

    // Runs a close's teardown once the callback that asked for it returned.
    void finishLater(std::function<void()> finish) { closeFinisher_.finishLater(std::move(finish)); }

    GroupTable& groups() { return groups_; }
    SharedSourceTable& sharedSources() { return sharedSources_; }

    PlayerManager(const PlayerManager&) = delete;
    PlayerManager& operator=(const PlayerManager&) = delete;

private:
    PlayerManager();
    ~PlayerManager();

    CriticalSection lock_;
    std::vector<std::shared_ptr<Velplayer>> players_;
    GroupTable groups_;
    SharedSourceTable sharedSources_;
    CloseFinisher closeFinisher_;
};

}  // namespace vel
