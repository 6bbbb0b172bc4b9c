// Packet queue. Lock order: queue lock, then arena lock; the signal lock is taken alone.
#include "foundation/mem_queue.h"

#include "port/tick_clock.h"

#include <cstring>
#include <mutex>
#include <thread>

namespace comn {

CMemQueue::CMemQueue() : semaphore_(0, 2147483647) {}

CMemQueue::~CMemQueue()
{
    clearAndRelease();
}

// Must succeed before the first push, which fails without an arena. An existing arena is kept and
// counts as success.
bool CMemQueue::createArena()
{
    std::lock_guard queue(queueLock_);
    std::lock_guard arena(arenaLock_);
    if (arena_.exists())
        return true;
    return arena_.create(arenaSize_);
}

// Copies the payload into the arena, so the caller keeps its own buffer. The arena lock is
// released before the queue lock is taken, because holding it would reverse the lock order. On
// failure nothing is queued.
bool CMemQueue::push(const vel::MediaPacket& packet)
{
    if (packet.size < 0 || (packet.size > 0 && !packet.payload))
        return false;
    vel::MediaPacket record = packet;
    {
        std::lock_guard arena(arenaLock_);
        auto* copy = static_cast<uint8_t*>(arena_.alloc(packet.size));
        if (!copy)
            return false;
        if (packet.size > 0)
            std::memcpy(copy, packet.payload, static_cast<size_t>(packet.size));
        record.payload = copy;
    }
    {
        std::lock_guard queue(queueLock_);
        packets_.push_back(record);
    }
    signal();
    return true;
}

// Gives a wake-up only while some waiter has none coming, so pushes without a waiting consumer
// leave no stale count in the semaphore.
void CMemQueue::signal()
{
    std::lock_guard lock(signalLock_);
    if (pending_ < waiters_) {
        ++pending_;
        ++generation_;
        semaphore_.release();
    }
}

// Called with the queue lock held and returns with it held, releasing it in between so that
// producers can push.
bool CMemQueue::timedWait(uint32_t waitMs)
{
    uint64_t startGeneration;
    {
        // Registering before the queue lock is released means a push right after the unlock
        // already sees this waiter.
        std::lock_guard lock(signalLock_);
        ++waiters_;
        startGeneration = generation_;
    }
    queueLock_.unlock();
    const uint32_t deadline = vel::tickMs() + waitMs;
    bool signalled = false;
    for (;;) {
        const int32_t left = vel::tickDiff(vel::tickMs(), deadline);
        const bool got = semaphore_.wait(left > 0 ? static_cast<uint32_t>(left) : 0);
        bool handedBack = false;
        {
            std::lock_guard lock(signalLock_);
            // A wake-up counts only if it was given after this wait began. If A starts at
            // generation 5, a push makes it 6 and B then starts at 6, B must leave that wake-up to
            // A.
            const bool forThisWait = pending_ > 0 && generation_ != startGeneration;
            // A wake-up given just as the wait ran out is still taken, so pending
            // never outgrows the waiters that can consume it.
            if (forThisWait && (got || semaphore_.wait(0))) {
                --pending_;
                --waiters_;
                signalled = true;
                break;
            }
            if (got) {
                // A wake-up meant for a consumer that began waiting earlier: hand it back.
                semaphore_.release();
                handedBack = true;
            } else {
                --waiters_;
                break;
            }
        }
        // Yields outside the signal lock, so the earlier waiter gets a chance to take the wake-up.
        if (handedBack)
            std::this_thread::yield();
    }
    queueLock_.lock();
    return signalled;
}

bool CMemQueue::take(vel::MediaPacket& out, uint32_t waitMs, int index)
{
    std::lock_guard queue(queueLock_);
    if (packets_.empty() && waitMs > 0)
        timedWait(waitMs);
    // The queue itself decides, not the result of the wait: another consumer may have emptied it
    // first. There is only one wait, so this can return false before waitMs is over.
    if (packets_.empty())
        return false;
    if (index < 0) {
        out = packets_.front();
        packets_.pop_front();
        return true;
    }
    if (static_cast<size_t>(index) >= packets_.size())
        return false;
    // The record stays queued and its payload still belongs to the queue, whereas a popped payload
    // must be given back through freePayload().
    out = packets_[static_cast<size_t>(index)];
    return true;
}

bool CMemQueue::pop(vel::MediaPacket& out, uint32_t waitMs)
{
    return take(out, waitMs, -1);
}

bool CMemQueue::peek(vel::MediaPacket& out, uint32_t waitMs, int index)
{
    // A negative index would make take() remove the packet, so it is turned into 0.
    return take(out, waitMs, index < 0 ? 0 : index);
}

void CMemQueue::freePayload(void* payload)
{
    std::lock_guard arena(arenaLock_);
    arena_.free(payload);
}

// The caller must hold the queue lock but not yet the arena lock, which is taken here.
void CMemQueue::freeAll()
{
    std::lock_guard arena(arenaLock_);
    for (const auto& packet : packets_)
        arena_.free(packet.payload);
    packets_.clear();
}

void CMemQueue::clear()
{
    std::lock_guard queue(queueLock_);
    freeAll();
}

// Payloads popped but not yet freed become invalid too, as their memory goes with the arena.
void CMemQueue::clearAndRelease()
{
    std::lock_guard queue(queueLock_);
    freeAll();
    std::lock_guard arena(arenaLock_);
    arena_.release();
}

int64_t CMemQueue::count()
{
    std::lock_guard queue(queueLock_);
    return static_cast<int64_t>(packets_.size());
}

bool CMemQueue::ptsRange(int64_t& oldest, int64_t& newest)
{
    std::lock_guard queue(queueLock_);
    if (packets_.empty())
        return false;
    // First and last in queue order, not the smallest and largest pts.
    oldest = packets_.front().pts;
    newest = packets_.back().pts;
    return true;
}

int64_t CMemQueue::span()
{
    int64_t oldest = 0;
    int64_t newest = 0;
    if (!ptsRange(oldest, newest))
        return 0;
    return newest - oldest;
}

}  // namespace comn
