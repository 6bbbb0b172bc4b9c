// Media buffers: headers over shared counted blocks, caller memory or inline data, from
// the default pool or one of 63 keyed pools that cache freed buffers.
#include "velplayer_api.h"

#include "foundation/engine_log.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>
#include <thread>

namespace {

// Hands out media buffers whose ops table decides how each one is cloned and freed. Heap headers
// have a prefix word in front, and a positive prefix names the pool an inline buffer returns to.
// Clones share one data block through its counter, while inline and caller-memory buffers cannot
// be cloned. Pools are found or made by mbuf_hget, filled by freed inline buffers and emptied when
// mbuf_reap drops the last user.
constexpr int64_t kHeaderSize = 72;
constexpr int64_t kPrefixSize = 8;
constexpr int kPoolSlots = 64;

using AdjustFn = int32_t (*)(void* counter, int32_t delta);

// The counted block a buffer may share with its clones: counter, adjust function, then data.
struct DataBlock {
    std::atomic<int32_t> count;
    int32_t padding;
    AdjustFn adjust;
};
// blockData finds the payload right behind this struct, at 4 + 4 + 8 = 16 bytes.
static_assert(sizeof(DataBlock) == 16);

// A spin lock that yields between tries; pools are touched briefly and rarely contended.
class SpinLock {
public:
    void lock()
    {
        // The acquire here pairs with the release in unlock, so a new holder sees the previous
        // holder's changes. The lock is not recursive: locking twice on one thread spins forever.
        while (locked_.exchange(true, std::memory_order_acquire))
            std::this_thread::yield();
    }
    void unlock() { locked_.store(false, std::memory_order_release); }

private:
    std::atomic<bool> locked_{false};
};

// The lock guards the ring, the counts and the size hint. The buffer size and the separate-block
// choice stay fixed once the pool is in its slot, so they may be read without it.
struct Pool {
    MediaBuffer cached;  // ring head of cached free buffers
    SpinLock lock;
    int64_t users = 0;
    int64_t cachedCount = 0;
    int64_t sizeHint = 0;
    int64_t bufferSize = 0;
    int64_t separateBlock = 0;
};

// A filled slot is never emptied, even when its pool has no users left, so a pool pointer loaded
// from here stays valid without a lock. Slot 0 stays unused because a prefix of 0 means no pool.
std::atomic<Pool*> gPools[kPoolSlots];

int64_t& prefixOf(MediaBuffer* buffer)
{
    return *reinterpret_cast<int64_t*>(reinterpret_cast<uint8_t*>(buffer) - kPrefixSize);
}

void makeRing(MediaBuffer* buffer)
{
    buffer->next = buffer;
    buffer->prev = buffer;
}

// Inserts before the head, which is the tail of the ring. The old tail must be linked to the
// buffer before head->prev is overwritten, or it could no longer be reached.
void ringPush(MediaBuffer* head, MediaBuffer* buffer)
{
    buffer->prev = head->prev;
    buffer->next = head;
    head->prev->next = buffer;
    head->prev = buffer;
}

// One allocation: prefix word, header and `extra` bytes after it.
MediaBuffer* allocHeader(int64_t extra, int64_t prefix)
{
    // The zeroed memory leaves every header field that the caller does not set at null or 0.
    auto* memory = static_cast<uint8_t*>(std::calloc(1, static_cast<size_t>(kPrefixSize + kHeaderSize + extra)));
    if (!memory)
        return nullptr;
    *reinterpret_cast<int64_t*>(memory) = prefix;
    auto* buffer = reinterpret_cast<MediaBuffer*>(memory + kPrefixSize);
    makeRing(buffer);
    return buffer;
}

void freeAllocation(MediaBuffer* buffer)
{
    std::free(reinterpret_cast<uint8_t*>(buffer) - kPrefixSize);
}

// Returns the count after the change; a delta of 0 only reads it. The release that brings the
// count to 0 frees the block, starting from the prefix word where the allocation began.
int32_t standardAdjust(void* counter, int32_t delta)
{
    auto* block = static_cast<DataBlock*>(counter);
    if (delta == 0)
        return block->count.load(std::memory_order_acquire);
    const int32_t count = block->count.fetch_add(delta, std::memory_order_acq_rel) + delta;
    if (count == 0)
        std::free(reinterpret_cast<uint8_t*>(block) - kPrefixSize);
    return count;
}

// The embedded counter of a wrapped buffer never frees: its owner header does.
int32_t embeddedAdjust(void* counter, int32_t delta)
{
    auto* block = static_cast<DataBlock*>(counter);
    if (delta == 0)
        return block->count.load(std::memory_order_acquire);
    return block->count.fetch_add(delta, std::memory_order_acq_rel) + delta;
}

// The new block starts with a count of 1, owned by the caller's header. The payload is not
// cleared.
DataBlock* allocBlock(int64_t size)
{
    auto* memory =
        static_cast<uint8_t*>(std::malloc(static_cast<size_t>(kPrefixSize + int64_t{sizeof(DataBlock)} + size)));
    if (!memory)
        return nullptr;
    *reinterpret_cast<int64_t*>(memory) = -size;
    auto* block = new (memory + kPrefixSize) DataBlock{};
    block->count.store(1, std::memory_order_relaxed);
    block->adjust = &standardAdjust;
    return block;
}

uint8_t* blockData(DataBlock* block)
{
    return reinterpret_cast<uint8_t*>(block) + sizeof(DataBlock);
}

MediaBuffer* cloneShared(MediaBuffer* buffer);
void freeBlockBuffer(MediaBuffer* buffer);
void freeInlineBuffer(MediaBuffer* buffer);
void freeWrappedBuffer(MediaBuffer* buffer);
MediaBuffer* cloneUnsupported(MediaBuffer*)
{
    return nullptr;
}
void freeNothing(MediaBuffer*) {}

// The ops pointer also tells how the memory was obtained, so it must match the allocation: freeing
// through another table would release the wrong address or leak the block.
const MediaBufferOps kBlockOps{&cloneShared, &freeBlockBuffer};
const MediaBufferOps kInlineOps{&cloneUnsupported, &freeInlineBuffer};
const MediaBufferOps kWrappedOps{&cloneShared, &freeWrappedBuffer};
const MediaBufferOps kCallerMemoryOps{&cloneUnsupported, &freeNothing};

// Gives the clone a header of its own over the same bytes. Later changes to one header's start or
// length do not show in the other, but writes to the data do.
MediaBuffer* cloneShared(MediaBuffer* buffer)
{
    if (!buffer->block)
        return nullptr;
    MediaBuffer* clone = allocHeader(0, 0);
    if (!clone)
        return nullptr;
    // The reference is taken only after the header exists, so a failed allocation leaves the count
    // as it was.
    static_cast<DataBlock*>(buffer->block)->adjust(buffer->block, 1);
    clone->block = buffer->block;
    clone->ops = buffer->ops;
    clone->data = buffer->data;
    clone->start = buffer->start;
    clone->length = buffer->length;
    return clone;
}

// Drops this header's share of the block, which frees itself with the last one, and then frees the
// header.
void freeBlockBuffer(MediaBuffer* buffer)
{
    if (buffer->block)
        static_cast<DataBlock*>(buffer->block)->adjust(buffer->block, -1);
    freeAllocation(buffer);
}

Pool* poolAt(int64_t index)
{
    if (index < 1 || index >= kPoolSlots)
        return nullptr;
    return gPools[index].load(std::memory_order_acquire);
}

// Puts a pooled buffer back in its pool's ring while the pool has users, and otherwise frees it.
// Prefixes of 0 or below go straight to the heap. For a buffer over caller data this releases the
// header alone.
void freeInlineBuffer(MediaBuffer* buffer)
{
    const int64_t prefix = prefixOf(buffer);
    Pool* pool = prefix > 0 ? poolAt(prefix) : nullptr;
    if (pool) {
        pool->lock.lock();
        // Checked under the lock: a buffer that comes back after the last reap must not enter a
        // ring that has already been emptied.
        if (pool->users > 0) {
            ringPush(&pool->cached, buffer);
            ++pool->cachedCount;
            pool->lock.unlock();
            return;
        }
        pool->lock.unlock();
    }
    freeAllocation(buffer);
}

// The counter sits inside the first header's allocation, so that header must outlive every clone
// even when its own owner frees it first. The caller's data is never freed here.
void freeWrappedBuffer(MediaBuffer* buffer)
{
    auto* block = static_cast<DataBlock*>(buffer->block);
    auto* embedded = reinterpret_cast<MediaBuffer*>(reinterpret_cast<uint8_t*>(block) - kHeaderSize);
    // The count is dropped before anything is freed. If it stays above 0, another thread may
    // release the embedded header at once, so from here on that pointer is only compared.
    const int32_t count = block->adjust(block, -1);
    if (buffer != embedded)
        freeAllocation(buffer);
    if (count == 0)
        freeAllocation(embedded);
}

Pool* makePool(int64_t bufferSize, int64_t sizeHint, int64_t separateBlock)
{
    auto* pool = new (std::nothrow) Pool{};
    if (!pool)
        return nullptr;
    makeRing(&pool->cached);
    pool->users = 1;
    pool->sizeHint = sizeHint;
    pool->bufferSize = bufferSize;
    pool->separateBlock = separateBlock;
    return pool;
}

// Looks for a pool with the same buffer size and block choice and joins it as one more user. The
// size hint is no part of the match: asking for size 1500 with hint 10 and then 40 gives the same
// index, two users and a hint of 40.
int64_t findPool(int64_t bufferSize, int64_t sizeHint, int64_t separateBlock)
{
    for (int i = 1; i < kPoolSlots; ++i) {
        Pool* pool = gPools[i].load(std::memory_order_acquire);
        if (!pool)
            continue;
        pool->lock.lock();
        const bool match = pool->bufferSize == bufferSize && pool->separateBlock == separateBlock;
        if (match) {
            ++pool->users;
            pool->sizeHint = std::max(pool->sizeHint, sizeHint);
        }
        pool->lock.unlock();
        if (match)
            return i;
    }
    return -1;
}

}  // namespace

extern "C" {

// Returns a pool index from 1 to 63, or -1 when all slots are taken or memory runs out. Each
// successful call adds one user, to be given back with one mbuf_reap.
int64_t mbuf_hget(int64_t bufferSize, int64_t sizeHint, int64_t separateBlock)
{
    for (;;) {
        const int64_t found = findPool(bufferSize, sizeHint, separateBlock);
        if (found > 0)
            return found;
        int empty = -1;
        for (int i = 1; i < kPoolSlots && empty < 0; ++i) {
            if (!gPools[i].load(std::memory_order_acquire))
                empty = i;
        }
        if (empty < 0)
            return -1;
        Pool* pool = makePool(bufferSize, sizeHint, separateBlock);
        if (!pool)
            return -1;
        Pool* expected = nullptr;
        // Publishes the finished pool only if the slot is still empty. After a lost race the loop
        // searches again, so an equal pool made by the other thread is joined instead of
        // duplicated.
        if (gPools[empty].compare_exchange_strong(expected, pool, std::memory_order_acq_rel))
            return empty;
        // Another thread took the slot first: it may even have made the same pool.
        delete pool;
    }
}

// Gives up one use of a pool. The last user's call moves the cached buffers to a local ring under
// the lock and frees them after unlocking, which keeps the spin lock short. Surplus calls and bad
// indexes do nothing.
void mbuf_reap(int64_t poolIndex)
{
    Pool* pool = poolAt(poolIndex);
    if (!pool)
        return;
    MediaBuffer detached;
    makeRing(&detached);
    pool->lock.lock();
    if (pool->users > 0 && --pool->users == 0 && pool->cached.next != &pool->cached) {
        detached.next = pool->cached.next;
        detached.prev = pool->cached.prev;
        // The first and last buffers still point at the pool's own head and must be turned to the
        // local one, or the loop below would never meet its end.
        detached.next->prev = &detached;
        detached.prev->next = &detached;
        makeRing(&pool->cached);
        pool->cachedCount = 0;
    }
    pool->lock.unlock();
    while (detached.next != &detached) {
        MediaBuffer* buffer = detached.next;
        detached.next = buffer->next;
        freeAllocation(buffer);
    }
}

// Serves both pool kinds. Separate-block pools allocate a fresh header and block each time, and
// these can be cloned; inline pools reuse the buffer that was freed longest ago before they
// allocate.
MediaBuffer* do_mbuf_alloc_1(int64_t poolIndex)
{
    Pool* pool = poolAt(poolIndex);
    if (!pool)
        return nullptr;
    if (pool->separateBlock) {
        MediaBuffer* buffer = allocHeader(0, 0);
        DataBlock* block = buffer ? allocBlock(pool->bufferSize) : nullptr;
        // The block is tried only when the header succeeded, so this one test covers both
        // failures.
        if (!block) {
            if (buffer)
                freeAllocation(buffer);
            return nullptr;
        }
        buffer->block = block;
        buffer->ops = &kBlockOps;
        buffer->data = buffer->start = blockData(block);
        buffer->length = pool->bufferSize;
        return buffer;
    }
    MediaBuffer* buffer = nullptr;
    pool->lock.lock();
    if (pool->cached.next != &pool->cached) {
        buffer = pool->cached.next;
        buffer->prev->next = buffer->next;
        buffer->next->prev = buffer->prev;
        --pool->cachedCount;
    }
    pool->lock.unlock();
    if (!buffer) {
        // The pool index stored in the prefix is what later brings the buffer back to this pool.
        buffer = allocHeader(pool->bufferSize, poolIndex);
        if (!buffer)
            return nullptr;
    }
    // A reused header still holds its last user's values, so they are all set again. The payload
    // is not cleared: a new buffer reads as zeros, a reused one holds old bytes.
    makeRing(buffer);
    buffer->block = nullptr;
    buffer->ops = &kInlineOps;
    buffer->data = buffer->start = reinterpret_cast<uint8_t*>(buffer) + kHeaderSize;
    buffer->user = 0;
    buffer->length = pool->bufferSize;
    buffer->spare = 0;
    return buffer;
}

MediaBuffer* do_mbuf_alloc_2(int64_t size, const char*, int32_t)
{
    if (size <= 0) {
        vel::engineLog(4, "mbuf malloc size <= 0 failed");
        return nullptr;
    }
    MediaBuffer* buffer = allocHeader(0, 0);
    DataBlock* block = buffer ? allocBlock(size) : nullptr;
    if (!block) {
        if (buffer)
            freeAllocation(buffer);
        return nullptr;
    }
    buffer->block = block;
    buffer->ops = &kBlockOps;
    buffer->data = buffer->start = blockData(block);
    buffer->length = size;
    return buffer;
}

// One allocation holds header and zeroed data. Size 0 is accepted, and the prefix of -size is
// never positive, so the buffer cannot be mistaken for a pooled one.
MediaBuffer* do_mbuf_alloc_3(int64_t size)
{
    if (size < 0)
        return nullptr;
    MediaBuffer* buffer = allocHeader(size, -size);
    if (!buffer)
        return nullptr;
    buffer->ops = &kInlineOps;
    buffer->data = buffer->start = reinterpret_cast<uint8_t*>(buffer) + kHeaderSize;
    buffer->length = size;
    return buffer;
}

// Wraps caller memory in a buffer that can be cloned, with the counter placed right behind the
// header. The caller must keep the data alive until the last clone is freed.
MediaBuffer* do_mbuf_alloc_4(void* data, int64_t size)
{
    MediaBuffer* buffer = allocHeader(int64_t{sizeof(DataBlock)}, 0);
    if (!buffer)
        return nullptr;
    auto* block = new (reinterpret_cast<uint8_t*>(buffer) + kHeaderSize) DataBlock{};
    block->count.store(1, std::memory_order_relaxed);
    block->adjust = &embeddedAdjust;
    buffer->block = block;
    buffer->ops = &kWrappedOps;
    buffer->data = buffer->start = static_cast<uint8_t*>(data);
    buffer->length = size;
    return buffer;
}

// Also wraps caller memory, but without a counter, so it cannot be cloned.
MediaBuffer* do_mbuf_alloc_5(void* data, int64_t size)
{
    MediaBuffer* buffer = allocHeader(0, 0);
    if (!buffer)
        return nullptr;
    buffer->ops = &kInlineOps;
    buffer->data = buffer->start = static_cast<uint8_t*>(data);
    buffer->length = size;
    return buffer;
}

// Builds the header inside the caller's memory, which must be suitably aligned for it. Of 1096
// bytes, 72 go to the header and 1024 remain as data; exactly 72 gives an empty buffer. No prefix
// word exists here, so freeing must stay a no-op.
MediaBuffer* mbuf_alloc_6(void* memory, int64_t size)
{
    if (!memory || size < kHeaderSize)
        return nullptr;
    auto* buffer = new (memory) MediaBuffer{};
    makeRing(buffer);
    buffer->ops = &kCallerMemoryOps;
    buffer->data = buffer->start = static_cast<uint8_t*>(memory) + kHeaderSize;
    buffer->length = size - kHeaderSize;
    return buffer;
}

}  // extern "C"
