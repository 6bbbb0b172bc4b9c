// Closing a player while other threads call exports with its handle.
#include "velplayer_api.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

namespace {

TEST(EngineRegistry, CloseWhileOtherThreadsUseThePlayer)
{
    // Calls racing a Close either reach the (pinned) player or get the unknown-handle
    // result; none may touch a freed player.
    for (int round = 0; round < 20; ++round) {
        PlaySession session{};
        session.externalInput = 1;
        const int64_t h = ZU_ROVAR_Velplayer_Open(&session, "sid");
        ASSERT_NE(h, 0);
        std::atomic<bool> go{false};
        std::vector<std::thread> users;
        for (int t = 0; t < 3; ++t) {
            users.emplace_back([&] {
                while (!go)
                    std::this_thread::yield();
                for (int i = 0; i < 200; ++i) {
                    PlayerSettings s{};
                    ZU_ROVAR_Velplayer_getSettings(h, &s);
                    const int64_t r = ZU_ROVAR_Velplayer_Pause(h, 1, 1);
                    EXPECT_TRUE(r == 1 || r == -1 || r == -1001) << r;
                }
            });
        }
        go = true;
        EXPECT_EQ(ZU_ROVAR_Velplayer_Close(h, 0), 0);
        for (auto& u : users)
            u.join();
    }
}

}  // namespace
