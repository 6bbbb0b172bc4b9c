// Media buffers and pools through the exported calls.
#include "velplayer_api.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

namespace {

// Exercises the exported media buffer calls by building buffers with each allocator and then
// working through the buffer's own ops table, whose clone and free entries settle how memory is
// shared and released. The tests pin down which kinds can be cloned, that shared data outlives the
// buffer it was first made for, and how pool indexes are handed out. The pool calls take no
// context object, so the pool test's counts assume that nothing else in the process has created a
// pool.
TEST(MediaBuffers, BlockBuffersShareDataUntilTheLastCloneIsFreed)
{
    MediaBuffer* first = do_mbuf_alloc_2(64, "test", 1);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->length, 64);
    EXPECT_EQ(first->next, first);
    EXPECT_EQ(first->prev, first);
    std::memset(first->data, 0x5a, 64);
    first->user = 99;
    MediaBuffer* clone = first->ops->clone(first);
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->data, first->data);
    // The clone has a header of its own over the same data: the 99 set on the first buffer does
    // not carry over.
    EXPECT_EQ(clone->user, 0);
    first->ops->free(first);
    // The data is still alive (ASan would flag a read of freed memory here).
    EXPECT_EQ(clone->data[63], 0x5a);
    clone->ops->free(clone);
}

TEST(MediaBuffers, ZeroSizeIsRefused)
{
    EXPECT_EQ(do_mbuf_alloc_2(0, "test", 2), nullptr);
    EXPECT_EQ(do_mbuf_alloc_2(-5, "test", 3), nullptr);
}

TEST(MediaBuffers, InlineAndCallerMemoryVariants)
{
    MediaBuffer* inlineBuffer = do_mbuf_alloc_3(32);
    ASSERT_NE(inlineBuffer, nullptr);
    // The data starts 72 bytes into the buffer's own memory, and clone is expected to return null
    // for this kind.
    EXPECT_EQ(inlineBuffer->data, reinterpret_cast<uint8_t*>(inlineBuffer) + 72);
    EXPECT_EQ(inlineBuffer->ops->clone(inlineBuffer), nullptr);
    std::memset(inlineBuffer->data, 1, 32);
    inlineBuffer->ops->free(inlineBuffer);

    uint8_t callerData[16] = {};
    // callerData is on the stack, so free must leave these bytes alone.
    MediaBuffer* over = do_mbuf_alloc_5(callerData, 16);
    ASSERT_NE(over, nullptr);
    EXPECT_EQ(over->data, callerData);
    over->ops->free(over);

    MediaBuffer* wrapped = do_mbuf_alloc_4(callerData, 16);
    ASSERT_NE(wrapped, nullptr);
    MediaBuffer* wrappedClone = wrapped->ops->clone(wrapped);
    ASSERT_NE(wrappedClone, nullptr);
    EXPECT_EQ(wrappedClone->data, callerData);
    wrapped->ops->free(wrapped);
    wrappedClone->ops->free(wrappedClone);

    // The buffer is laid out inside this array: 72 bytes go to the header and 200 - 72 = 128
    // remain for data. A plain byte array has no alignment guarantee, hence the alignas.
    alignas(8) uint8_t memory[200];
    MediaBuffer* formatted = mbuf_alloc_6(memory, sizeof memory);
    EXPECT_EQ(formatted, reinterpret_cast<MediaBuffer*>(memory));
    EXPECT_EQ(formatted->data, memory + 72);
    EXPECT_EQ(formatted->length, 200 - 72);
    EXPECT_EQ(formatted->ops->clone(formatted), nullptr);
    formatted->ops->free(formatted);
}

TEST(MediaBuffers, PoolsAreSharedByKeysAndLimitedTo63)
{
    for (int64_t index : {0, 64, -1})
        EXPECT_EQ(do_mbuf_alloc_1(index), nullptr) << index;

    const int64_t a = mbuf_hget(1000, 10, 0);
    ASSERT_GT(a, 0);
    // The second argument plays no part in finding a pool: 10 and 20 give the same index, while
    // changing the third from 0 to 1 gives another pool.
    EXPECT_EQ(mbuf_hget(1000, 20, 0), a);
    const int64_t separate = mbuf_hget(1000, 10, 1);
    ASSERT_GT(separate, 0);
    EXPECT_NE(separate, a);

    MediaBuffer* pooled = do_mbuf_alloc_1(a);
    ASSERT_NE(pooled, nullptr);
    EXPECT_EQ(pooled->length, 1000);
    std::memset(pooled->data, 2, 1000);
    pooled->ops->free(pooled);
    // The freed buffer is cached and handed out again.
    MediaBuffer* again = do_mbuf_alloc_1(a);
    EXPECT_EQ(again, pooled);
    again->ops->free(again);

    MediaBuffer* blockBuffer = do_mbuf_alloc_1(separate);
    ASSERT_NE(blockBuffer, nullptr);
    MediaBuffer* blockClone = blockBuffer->ops->clone(blockBuffer);
    ASSERT_NE(blockClone, nullptr);
    blockBuffer->ops->free(blockBuffer);
    blockClone->ops->free(blockClone);

    mbuf_reap(a);
    mbuf_reap(a);
    // The slot stays taken: the same keys find the same pool again.
    EXPECT_EQ(mbuf_hget(1000, 1, 0), a);
    mbuf_reap(a);

    std::vector<int64_t> indexes;
    // Sizes from 5001 up match no earlier key, so each call takes a new slot until the table
    // refuses with a negative index.
    for (int64_t size = 1; ; ++size) {
        const int64_t index = mbuf_hget(5000 + size, 0, 0);
        if (index < 0)
            break;
        indexes.push_back(index);
    }
    // Two pools exist already: 61 more fit, then the table is full.
    EXPECT_EQ(indexes.size(), 61u);
    EXPECT_EQ(mbuf_hget(999999, 0, 0), -1);
    for (int64_t index : indexes)
        mbuf_reap(index);
    mbuf_reap(separate);
}

TEST(MediaBuffers, ClonesFreedOnDifferentThreads)
{
    // Four clones and the original share one block and are freed in no fixed order, so any of the
    // five frees may be the last and must release the data exactly once. Repeating the round gives
    // a race more chances to show.
    for (int round = 0; round < 200; ++round) {
        MediaBuffer* original = do_mbuf_alloc_2(128, "test", 4);
        ASSERT_NE(original, nullptr);
        std::vector<MediaBuffer*> clones;
        for (int i = 0; i < 4; ++i)
            clones.push_back(original->ops->clone(original));
        std::vector<std::thread> threads;
        for (MediaBuffer* clone : clones)
            threads.emplace_back([clone] { clone->ops->free(clone); });
        original->ops->free(original);
        for (auto& t : threads)
            t.join();
    }
}

}  // namespace
