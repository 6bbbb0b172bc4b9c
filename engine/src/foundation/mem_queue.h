// FIFO of media packets whose payloads live in the queue's own arena, with a timed wait.
#pragma once

#include "foundation/media_packet.h"
#include "foundation/mem_arena.h"
#include "port/counting_semaphore.h"
#include "port/critical_section.h"

#include <cstdint>
#include <deque>

namespace comn {

class CMemQueue {
public:
    CMemQueue();
    CMemQueue(const CMemQueue&) = delete;
    CMemQueue& operator=(const CMemQueue&) = delete;
    ~CMemQueue();

    // Owners size the arena before creating it.
    void setArenaSize(int64_t bytes) { arenaSize_ = bytes; }
    int64_t arenaSize() const { return arenaSize_; }
    bool createArena();

    // Copies the payload into the arena; false (nothing queued) when it does not fit.
    bool push(const vel::MediaPacket& packet);
    // Takes the oldest packet, waiting up to waitMs for one. The payload stays in
    // the arena until the consumer hands it back with freePayload.
    bool pop(vel::MediaPacket& out, uint32_t waitMs);
    // Copies packet `index` out without removing it.
    bool peek(vel::MediaPacket& out, uint32_t waitMs, int index);
    void freePayload(void* payload);

    // Frees every queued payload; the arena stays.
    void clear();
    // Frees every queued payload and the arena itself (the owner stops).
    void clearAndRelease();

    int64_t count();
    // Newest minus oldest pts, 0 when empty.
    int64_t span();
    // Pts of the oldest and newest queued packet; false when empty.
    bool ptsRange(int64_t& oldest, int64_t& newest);

private:
    bool take(vel::MediaPacket& out, uint32_t waitMs, int index);
    bool timedWait(uint32_t waitMs);  // queue lock held on entry and on return
    void signal();
    void freeAll();

    std::deque<vel::MediaPacket> packets_;
    vel::MemArena arena_;
    int64_t arenaSize_ = 6144;
    vel::CriticalSection queueLock_;
    vel::CriticalSection arenaLock_;
    vel::CriticalSection signalLock_;
    vel::CountingSemaphore semaphore_;
    int64_t waiters_ = 0;
    int64_t pending_ = 0;
    uint64_t generation_ = 0;
};

}  // namespace comn
