// Decoded frames waiting for display, their pixels packed into blocks of one memory pool.
#pragma once

#include "foundation/mem_arena.h"
#include "video/video_frame_sink.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>

namespace vel {

struct QueuedFrame {
    VelVideoFrame frame{};
    FrameColour colour{};
    // Which pool the block came from: a block of a pool since rebuilt is never freed.
    uint64_t poolGeneration = 0;
};

// Frames of these kinds carry their own buffers instead of a pool block.
inline bool ownsExternalBuffer(int32_t kind)
{
    return kind == VEL_FRAME_EXTERNAL_256 || kind == VEL_FRAME_EXTERNAL_2048;
}

// Lock order: the queue lock before the pool lock, wherever both are held.
class VideoFrameQueue {
public:
    static constexpr int64_t kMiB = 1024 * 1024;

    // Pool size that holds four I420 frames of this size, in whole MiB.
    static int64_t poolBytesFor(int32_t width, int32_t height);

    bool createPool(int64_t bytes);
    // Clears the queue and frees the pool.
    void releasePool();
    int64_t poolBytes();

    // Copies the pixels into a pool block; false when the pool is full, absent,
    // or the kind has no known layout (nothing is queued then).
    bool push(const VelVideoFrame& frame, const FrameColour& colour);
    // Waits up to waitMs for a frame; false when none came or the queue was woken.
    bool pop(QueuedFrame& out, uint32_t waitMs);
    // Puts a frame taken for display back at the head.
    void pushFront(const QueuedFrame& frame);
    // Returns a frame's block to the pool.
    void release(const QueuedFrame& frame);
    // Returns every queued frame's block to the pool.
    void clear();
    // Clears the queue, frees the pool and makes it anew with `bytes`, once the
    // copies into blocks of the old pool have ended (pushes meanwhile fail).
    bool rebuildPool(int64_t bytes);

    size_t size();
    // Time stamp of the newest queued frame; false when the queue is empty.
    bool newestPts(int64_t& pts);
    // Time stamps of the oldest and the newest queued frame; false when the queue is empty.
    bool ptsRange(int64_t& oldest, int64_t& newest);

    // Stops waiting consumers (the owner is stopping) until reopen.
    void wake();
    void reopen();

private:
    void clearLocked();

    std::mutex queueMutex_;
    std::condition_variable available_;
    std::deque<QueuedFrame> frames_;
    bool woken_ = false;

    std::mutex poolMutex_;
    MemArena pool_;
    uint64_t poolGeneration_ = 1;
    // Pushes copying into a block outside the locks, and a rebuild waiting for them.
    int copying_ = 0;
    bool rebuilding_ = false;
    std::condition_variable copiesDone_;
};

}  // namespace vel
