// CMemQueue: a reference model for the single-threaded semantics, and producers
// and consumers racing on one queue.
#include "foundation/mem_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <deque>
#include <random>
#include <thread>
#include <vector>

namespace {

using comn::CMemQueue;
using vel::MediaPacket;

// Feeds CMemQueue packets that carry their id in the time stamps, in the fill byte and, from 8
// bytes up, in the first eight payload bytes, so the receiver can tell which packet it got and
// whether the payload is intact. makePacket only points the packet at the caller's storage, which
// must stay unchanged until push returns; the tests then reuse it for the next packet. A popped
// payload stays taken until the test hands it back with freePayload, while a peeked one is not
// handed back.
MediaPacket makePacket(std::vector<uint8_t>& storage, int64_t id, int32_t size)
{
    storage.assign(static_cast<size_t>(size), static_cast<uint8_t>(id));
    if (size >= 8)
        std::memcpy(storage.data(), &id, sizeof id);
    MediaPacket packet;
    packet.payload = storage.data();
    packet.size = size;
    packet.kind = vel::kPacketAudio;
    packet.pts = id;
    packet.dts = id;
    return packet;
}

TEST(CMemQueue, MatchesAReferenceModel)
{
    CMemQueue queue;
    // Packets average about 750 bytes, so some twenty fill the arena, and refused pushes become
    // part of the run.
    queue.setArenaSize(16 * 1024);
    ASSERT_TRUE(queue.createArena());
    std::deque<std::pair<int64_t, int32_t>> model;
    std::mt19937 rng(7);
    std::vector<uint8_t> storage;
    int64_t nextId = 0;
    for (int step = 0; step < 20000; ++step) {
        const unsigned op = rng() % 10;
        if (op < 5) {
            const auto size = static_cast<int32_t>(rng() % 1500);
            MediaPacket packet = makePacket(storage, nextId, size);
            if (queue.push(packet)) {
                model.emplace_back(nextId, size);
            } else {
                // A push may fail only while packets are queued. With an empty model every payload
                // has been given back, so even the largest size, 1499, has to fit.
                ASSERT_FALSE(model.empty()) << "an empty arena refused " << size << " bytes";
            }
            // A refused packet uses up its id too, so the ids in the queue can have gaps.
            ++nextId;
        } else if (op < 8) {
            MediaPacket out;
            // A limit of 0 makes pop a plain test for a packet, which suits a loop with no other
            // thread to push one.
            const bool got = queue.pop(out, 0);
            ASSERT_EQ(got, !model.empty());
            if (!got)
                continue;
            ASSERT_EQ(out.pts, model.front().first);
            ASSERT_EQ(out.size, model.front().second);
            // Bytes 0 to 7 hold the id, so the fill is checked from 8 on. It is the id's low byte:
            // id 300 was filled with 44.
            for (int32_t i = 8; i < out.size; ++i)
                ASSERT_EQ(out.payload[i], static_cast<uint8_t>(out.pts));
            queue.freePayload(out.payload);
            model.pop_front();
        } else if (op < 9) {
            // Index 0 is the oldest packet. Going up to 3 also covers positions past the end,
            // where peek must fail.
            const int index = static_cast<int>(rng() % 4);
            MediaPacket out;
            const bool got = queue.peek(out, 0, index);
            ASSERT_EQ(got, static_cast<size_t>(index) < model.size());
            if (got) {
                ASSERT_EQ(out.pts, model[static_cast<size_t>(index)].first);
            }
        } else {
            ASSERT_EQ(queue.count(), static_cast<int64_t>(model.size()));
            // The span is the newest time stamp minus the oldest, not a count: ids 5, 6 and 9 give
            // 4.
            const int64_t span = model.empty() ? 0 : model.back().first - model.front().first;
            ASSERT_EQ(queue.span(), span);
        }
    }
    queue.clear();
    EXPECT_EQ(queue.count(), 0);
    // The arena is whole again after the clear.
    std::vector<uint8_t> big;
    // The payload takes everything but 48 bytes of bookkeeping, so a single block left behind
    // would make this push fail.
    EXPECT_TRUE(queue.push(makePacket(big, 1, 16 * 1024 - 48)));
    queue.clearAndRelease();
    EXPECT_FALSE(queue.push(makePacket(big, 2, 4)));
}

TEST(CMemQueue, AWaitingPopIsWokenByAPush)
{
    CMemQueue queue;
    ASSERT_TRUE(queue.createArena());
    std::atomic<bool> popped{false};
    MediaPacket out;
    std::thread consumer([&] { popped = queue.pop(out, 60000); });
    std::vector<uint8_t> storage;
    // A push made before the consumer waits is found without a wake-up; one made
    // while it waits wakes it. Either way the pop returns the packet.
    EXPECT_TRUE(queue.push(makePacket(storage, 42, 16)));
    // The consumer thread writes out, so it may be read only after the join.
    consumer.join();
    EXPECT_TRUE(popped);
    EXPECT_EQ(out.pts, 42);
    queue.freePayload(out.payload);
}

TEST(CMemQueue, APopWithoutPacketsTimesOut)
{
    CMemQueue queue;
    ASSERT_TRUE(queue.createArena());
    MediaPacket out;
    EXPECT_FALSE(queue.pop(out, 20));
    EXPECT_FALSE(queue.peek(out, 0, 0));
}

TEST(CMemQueue, ProducersAndConsumersDeliverEveryPacketOnce)
{
    constexpr int kProducers = 3;
    constexpr int kConsumers = 3;
    constexpr int kPerProducer = 3000;
    CMemQueue queue;
    // All 9000 packets together need some 3 MB, so the producers keep running into a full arena
    // and depend on the payloads being freed.
    queue.setArenaSize(64 * 1024);
    ASSERT_TRUE(queue.createArena());
    std::vector<std::atomic<int>> seen(kProducers * kPerProducer);
    std::atomic<int> consumed{0};
    std::vector<std::thread> threads;
    for (int p = 0; p < kProducers; ++p) {
        threads.emplace_back([&, p] {
            std::vector<uint8_t> storage;
            for (int i = 0; i < kPerProducer; ++i) {
                // Each producer has its own range of ids: producer 1 makes 3000 to 5999, and
                // dividing by kPerProducer gives the producer back.
                const int64_t id = int64_t{p} * kPerProducer + i;
                // Sizes run from 8 to 707, so the id always fits into the payload.
                MediaPacket packet = makePacket(storage, id, 8 + static_cast<int32_t>(id % 700));
                while (!queue.push(packet))
                    std::this_thread::yield();  // arena full: the consumers make room
            }
        });
    }
    for (int c = 0; c < kConsumers; ++c) {
        threads.emplace_back([&] {
            std::vector<int64_t> lastPerProducer(kProducers, -1);
            while (consumed.load() < kProducers * kPerProducer) {
                MediaPacket out;
                // The short limit brings a consumer back to the loop condition; otherwise it could
                // wait for a packet after the others had taken the last one.
                if (!queue.pop(out, 5))
                    continue;
                int64_t id = 0;
                std::memcpy(&id, out.payload, sizeof id);
                EXPECT_EQ(id, out.pts);
                const auto producer = static_cast<size_t>(id / kPerProducer);
                // Producers interleave freely, but in a first-in, first-out queue each consumer
                // still sees any one producer's ids rising.
                EXPECT_GT(id, lastPerProducer[producer]) << "one producer's packets came out of order";
                lastPerProducer[producer] = id;
                seen[static_cast<size_t>(id)]++;
                queue.freePayload(out.payload);
                consumed++;
            }
        });
    }
    for (auto& t : threads)
        t.join();
    for (size_t i = 0; i < seen.size(); ++i)
        ASSERT_EQ(seen[i].load(), 1) << i;
    EXPECT_EQ(queue.count(), 0);
}

}  // namespace
