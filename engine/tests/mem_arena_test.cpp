// MemArena: documented edge cases and a randomised run against a reference model.
#include "foundation/mem_arena.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <random>

namespace {

using vel::MemArena;

// Tests MemArena with fixed cases and then a long random run. The fixed cases rely on exact sizes,
// 24 bytes of header for each block and 24 more for the arena, so they have to change together
// with that layout. The random run compares the arena with a map of live blocks and ends by
// checking that all the space has joined up again.
TEST(MemArena, CreateRefusesSmallSizesAndASecondCreate)
{
    MemArena arena;
    EXPECT_EQ(arena.alloc(1), nullptr);
    EXPECT_FALSE(arena.create(48));
    EXPECT_TRUE(arena.create(49));
    // An arena that exists refuses another create, whatever the size. After release() it can be
    // created again.
    EXPECT_FALSE(arena.create(1000));
    arena.release();
    EXPECT_EQ(arena.alloc(1), nullptr);
    EXPECT_TRUE(arena.create(1000));
}

TEST(MemArena, BlocksAreRoundedAndTooLargeRequestsFail)
{
    MemArena arena;
    ASSERT_TRUE(arena.create(1000));
    auto* a = static_cast<uint8_t*>(arena.alloc(1));
    auto* b = static_cast<uint8_t*>(arena.alloc(1));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b - a, 28);  // 4 bytes of data plus the 24-byte block header
    EXPECT_EQ(arena.alloc(1000), nullptr);
    EXPECT_EQ(arena.alloc(-1), nullptr);
}

TEST(MemArena, NeighboursMergeAndDoubleFreeIsIgnored)
{
    MemArena arena;
    // Room for exactly three blocks: 24 + 3 * 124 = 396 bytes. That is why even a 4-byte request
    // fails once a, b and c are taken.
    ASSERT_TRUE(arena.create(24 + 3 * (24 + 100)));
    void* a = arena.alloc(100);
    void* b = arena.alloc(100);
    void* c = arena.alloc(100);
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(arena.alloc(4), nullptr);
    arena.free(a);
    arena.free(b);
    // a and b merged: 224 bytes of data fit into the joined block.
    void* joined = arena.alloc(200);
    EXPECT_EQ(joined, a);
    arena.free(joined);
    // This free and the three after it must change nothing: a block that is already free, null, an
    // address outside the arena, and a pointer 4 bytes into a live block.
    arena.free(joined);
    arena.free(nullptr);
    int foreign = 0;
    arena.free(&foreign);
    arena.free(static_cast<uint8_t*>(c) + 4);
    // Still consistent: c is live, the front is one free block.
    EXPECT_EQ(arena.alloc(200), a);
}

TEST(MemArena, BestFitPrefersTheSmallestBlockThatFits)
{
    MemArena arena;
    ASSERT_TRUE(arena.create(4096));
    void* big = arena.alloc(400);
    // The two separators stay allocated, so the freed blocks cannot merge with each other or with
    // the free space at the end.
    void* sep1 = arena.alloc(8);
    void* small = arena.alloc(100);
    void* sep2 = arena.alloc(8);
    ASSERT_TRUE(big && sep1 && small && sep2);
    arena.free(big);
    arena.free(small);
    EXPECT_EQ(arena.alloc(96), small);
    // With small taken again, the 400-byte gap is the smallest that holds 100 bytes, ahead of the
    // much larger free tail.
    EXPECT_EQ(arena.alloc(100), big);
}

TEST(MemArena, RandomSequencesKeepBlocksDisjointAndIntact)
{
    constexpr int64_t kSize = 64 * 1024;
    MemArena arena;
    ASSERT_TRUE(arena.create(kSize));
    // The fixed seed repeats the same sequence on every run, so a failure can be reproduced.
    std::mt19937 rng(20240611);
    struct Live {
        int64_t size;
        uint8_t fill;
    };
    std::map<uint8_t*, Live> live;  // the reference model: what must still be there
    // The first block's data lies 48 bytes into the arena, which gives the test its bounds: the
    // arena starts at low - 48 and ends at low - 48 + kSize.
    auto* const low = static_cast<uint8_t*>(arena.alloc(0));
    ASSERT_NE(low, nullptr);
    arena.free(low);

    for (int step = 0; step < 20000; ++step) {
        const bool doAlloc = live.empty() || rng() % 100 < 55;
        if (doAlloc) {
            const int64_t n = static_cast<int64_t>(rng() % 2000);
            auto* p = static_cast<uint8_t*>(arena.alloc(n));
            if (!p)
                continue;
            ASSERT_GE(p, low);
            ASSERT_LE(p + n, low - 48 + kSize);
            // Looking at the nearest live block on each side is enough, because the blocks in the
            // map are already known not to overlap each other.
            auto next = live.lower_bound(p);
            if (next != live.end()) {
                ASSERT_LE(p + n, next->first) << "overlaps the following block";
            }
            if (next != live.begin()) {
                auto prev = std::prev(next);
                ASSERT_LE(prev->first + prev->second.size, p) << "overlaps the preceding block";
            }
            const auto fill = static_cast<uint8_t>(rng());
            std::memset(p, fill, static_cast<size_t>(n));
            live[p] = {n, fill};
        } else {
            auto it = live.begin();
            std::advance(it, static_cast<long>(rng() % live.size()));
            // The block must still hold its fill byte just before it is freed, which catches
            // writes by the arena or by a neighbour.
            for (int64_t i = 0; i < it->second.size; ++i)
                ASSERT_EQ(it->first[i], it->second.fill) << "payload overwritten";
            arena.free(it->first);
            live.erase(it);
        }
    }
    for (auto& [p, block] : live)
        arena.free(p);
    // Everything merged back: the whole arena is one block again.
    EXPECT_EQ(arena.alloc(kSize - 48), low);
}

}  // namespace
