// Player registry.
#include "registry/player_manager.h"

#include "foundation/engine_log.h"
#include "player/velplayer.h"

#include <SDL.h>
extern "C" {
#include <libavformat/avformat.h>
}

#include <algorithm>
#include <mutex>

namespace vel {
namespace {

constexpr const char* kTag = "[Velplayer]";

}  // namespace

PlayerManager& PlayerManager::instance()
{
    static PlayerManager manager;
    return manager;
}

PlayerManager::PlayerManager()
{
    avformat_network_init();
    // The host owns the process's signals; SDL must not install its own handlers.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        engineLog(3, "%s SDL video init failed: %s\n", kTag, SDL_GetError());
}

PlayerManager::~PlayerManager()
{
    // Closes asked for from callbacks end first, then the players the host
    // never closed end their threads, all before SDL goes away.
    closeFinisher_.stop();
    for (auto& player : players_)
        player->shutdown();
    players_.clear();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    avformat_network_deinit();
}

int64_t PlayerManager::add(std::shared_ptr<Velplayer> player)
{
    const int64_t handle = player->handle();
    std::lock_guard lock(lock_);
    players_.push_back(std::move(player));
    return handle;
}

std::shared_ptr<Velplayer> PlayerManager::find(int64_t handle)
{
    {
        std::lock_guard lock(lock_);
        auto it = std::find_if(players_.begin(), players_.end(),
                               [handle](const auto& player) { return player->handle() == handle; });
        if (it != players_.end())
            return *it;
    }
    engineLog(3, "%s has not findPlayer:%ld\n", kTag, static_cast<long>(handle));
    return nullptr;
}

std::shared_ptr<Velplayer> PlayerManager::remove(int64_t handle)
{
    std::lock_guard lock(lock_);
    auto it = std::find_if(players_.begin(), players_.end(),
                           [handle](const auto& player) { return player->handle() == handle; });
    if (it == players_.end())
        return nullptr;
    engineLog(2, "%s erase Velplayer %ld\n", kTag, static_cast<long>(handle));
    std::shared_ptr<Velplayer> player = std::move(*it);
    players_.erase(it);
    return player;
}

}  // namespace vel
