// The preview close runs once, may wait for a lock its launcher holds, and is joined.
#include "video/preview_source_closer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>

namespace vel {
namespace {

TEST(PreviewSourceCloser, RunsOnceAndIsJoinedBeforeTheOwnerGoes)
{
    std::recursive_mutex playerLock;
    auto source = std::make_unique<int>(1);
    std::atomic<int> closes{0};
    {
        PreviewSourceCloser closer;
        std::lock_guard held(playerLock);  // the packet path holds the player's lock while it launches
        EXPECT_TRUE(closer.launch([&] {
            std::lock_guard lock(playerLock);
            source.reset();
            ++closes;
        }));
        EXPECT_FALSE(closer.launch([&] { ++closes; }));
        EXPECT_TRUE(closer.launched());
        playerLock.unlock();
        closer.join();
        playerLock.lock();
        EXPECT_EQ(source, nullptr);
    }
    EXPECT_EQ(closes, 1);

    // Destroyed while the close still runs: the destructor waits for it.
    std::atomic<bool> finished{false};
    {
        PreviewSourceCloser closer;
        closer.launch([&] {
            std::lock_guard lock(playerLock);
            finished = true;
        });
    }
    EXPECT_TRUE(finished);
}

}  // namespace
}  // namespace vel
