// Frame queue and pool.
#include "video/video_frame_queue.h"

#include "foundation/engine_log.h"
#include "video/i420_layout.h"

#include <chrono>
#include <cstring>

namespace vel {
namespace {

// Holds decoded frames between the decoding thread and the display, copying planar or RGBA pixels
// into pool blocks while external-buffer frames are queued as they are. A block is taken under the
// pool lock, filled with no lock held, then queued; the consumer pops the frame and hands it back
// through release. Each replacement of the pool raises a generation number, which tells a late
// release that its block belonged to an earlier pool. The queue lock guards the deque and the wake
// flag, the pool lock guards the arena, the generation and the copy count.
constexpr const char* kTag = "[VideoManager]";
constexpr size_t kMaxExternalFrames = 4;

// Rows are copied one by one because decoder lines may be padded: with a source stride of 1984 and
// 1920 bytes per row, row 1 is read at 1984 but written at 1920.
void copyRows(uint8_t* to, int64_t toStride, const uint8_t* from, int32_t fromStride, int64_t rowBytes, int32_t rows)
{
    for (int32_t row = 0; row < rows; ++row)
        std::memcpy(to + row * toStride, from + int64_t{row} * fromStride, static_cast<size_t>(rowBytes));
}

}  // namespace

int64_t VideoFrameQueue::poolBytesFor(int32_t width, int32_t height)
{
    // An I420 frame takes 1.5 bytes per pixel, so four take 6. For 1920x1080 that is 12441600
    // bytes, rounded up to 12 MiB.
    const int64_t bytes = int64_t{width} * height * 6;
    return (bytes + kMiB - 1) / kMiB * kMiB;
}

bool VideoFrameQueue::createPool(int64_t bytes)
{
    std::lock_guard pool(poolMutex_);
    if (pool_.exists())
        return true;
    return pool_.create(bytes);
}

void VideoFrameQueue::releasePool()
{
    std::lock_guard queue(queueMutex_);
    clearLocked();
    std::lock_guard pool(poolMutex_);
    pool_.release();
    // A frame popped earlier still carries the old number, so its later release does not reach
    // into a newer pool.
    ++poolGeneration_;
}

int64_t VideoFrameQueue::poolBytes()
{
    std::lock_guard pool(poolMutex_);
    return pool_.exists() ? pool_.size() : 0;
}

bool VideoFrameQueue::push(const VelVideoFrame& frame, const FrameColour& colour)
{
    QueuedFrame queued{frame, colour};
    if (ownsExternalBuffer(frame.kind)) {
        std::lock_guard queue(queueMutex_);
        // Tested before the insert, so a fifth frame is still accepted when four are queued and
        // the sixth is refused.
        if (frames_.size() > kMaxExternalFrames) {
            engineLog(1, "%s yuv queue size is above 5 frames ,return \n", kTag);
            return false;
        }
        frames_.push_back(queued);
        available_.notify_one();
        return true;
    }
    if (frame.width <= 0 || frame.height <= 0 || !frame.planes[0])
        return false;

    int64_t blockBytes = 0;
    if (frame.kind == VEL_FRAME_YUV420) {
        if (!frame.planes[1] || !frame.planes[2])
            return false;
        blockBytes = i420Layout(frame.width, frame.height).totalBytes;
    } else if (frame.kind == VEL_FRAME_RGBA || frame.kind == VEL_FRAME_BGRA) {
        blockBytes = int64_t{frame.width} * frame.height * 4;
    } else {
        return false;
    }

    uint8_t* block = nullptr;
    {
        std::lock_guard pool(poolMutex_);
        if (rebuilding_)
            return false;
        block = static_cast<uint8_t*>(pool_.alloc(blockBytes));
        queued.poolGeneration = poolGeneration_;
        // Counted under the same lock as the allocation, so a rebuild sees either this copy or no
        // block taken at all.
        if (block)
            ++copying_;
    }
    if (!block)
        return false;
    // The copy runs outside both locks: the block is ours until it is queued,
    // and a rebuild of the pool waits for it.
    if (frame.kind == VEL_FRAME_YUV420) {
        const I420Layout layout = i420Layout(frame.width, frame.height);
        copyRows(block, frame.width, frame.planes[0], frame.lineSizes[0], frame.width, frame.height);
        copyRows(block + layout.uOffset, layout.chromaWidth, frame.planes[1], frame.lineSizes[1], layout.chromaWidth,
                 layout.chromaHeight);
        copyRows(block + layout.vOffset, layout.chromaWidth, frame.planes[2], frame.lineSizes[2], layout.chromaWidth,
                 layout.chromaHeight);
    } else {
        copyRows(block, int64_t{frame.width} * 4, frame.planes[0], frame.lineSizes[0], int64_t{frame.width} * 4,
                 frame.height);
    }
    queued.frame.planes[0] = block;
    queued.frame.planes[1] = nullptr;
    queued.frame.planes[2] = nullptr;
    // The copy is tightly packed, so no stride is needed; the first line size carries the byte
    // count of the whole block instead.
    queued.frame.lineSizes[0] = static_cast<int32_t>(blockBytes);
    queued.frame.lineSizes[1] = 0;
    queued.frame.lineSizes[2] = 0;
    {
        std::lock_guard queue(queueMutex_);
        frames_.push_back(queued);
        available_.notify_one();
    }
    // The count drops only after the frame is queued. Otherwise a rebuild could clear the queue
    // and replace the pool, and this frame would then be queued with a block of the old one.
    std::lock_guard pool(poolMutex_);
    if (--copying_ == 0)
        copiesDone_.notify_all();
    return true;
}

// A woken queue only skips the wait: frames still queued are handed out before it returns false.
// The block of a popped frame stays taken until release is called.
bool VideoFrameQueue::pop(QueuedFrame& out, uint32_t waitMs)
{
    std::unique_lock queue(queueMutex_);
    if (frames_.empty() && !woken_)
        available_.wait_for(queue, std::chrono::milliseconds(waitMs), [this] { return !frames_.empty() || woken_; });
    if (frames_.empty())
        return false;
    out = frames_.front();
    frames_.pop_front();
    return true;
}

void VideoFrameQueue::pushFront(const QueuedFrame& frame)
{
    std::lock_guard queue(queueMutex_);
    frames_.push_front(frame);
    available_.notify_one();
}

void VideoFrameQueue::release(const QueuedFrame& frame)
{
    if (!frame.frame.planes[0] || ownsExternalBuffer(frame.frame.kind))
        return;
    std::lock_guard pool(poolMutex_);
    // With a different generation the arena this block came from is already gone, and freeing it
    // here would touch the wrong pool.
    if (frame.poolGeneration == poolGeneration_)
        pool_.free(frame.frame.planes[0]);
}

void VideoFrameQueue::clear()
{
    std::lock_guard queue(queueMutex_);
    clearLocked();
}

// The caller holds the queue lock and must not hold the pool lock, which is taken here and is not
// recursive.
void VideoFrameQueue::clearLocked()
{
    std::lock_guard pool(poolMutex_);
    for (const auto& frame : frames_) {
        if (frame.frame.planes[0] && !ownsExternalBuffer(frame.frame.kind))
            pool_.free(frame.frame.planes[0]);
    }
    frames_.clear();
}

bool VideoFrameQueue::rebuildPool(int64_t bytes)
{
    {
        // Only the pool lock while waiting: a finishing copy queues its frame first.
        std::unique_lock pool(poolMutex_);
        rebuilding_ = true;
        copiesDone_.wait(pool, [this] { return copying_ == 0; });
    }
    std::lock_guard queue(queueMutex_);
    // The flag set above still refuses new pool pushes in the gap between the two lock scopes, so
    // no copy can start before the old pool is gone.
    clearLocked();
    std::lock_guard pool(poolMutex_);
    pool_.release();
    ++poolGeneration_;
    // Cleared even if the creation below fails, so later pushes are not refused on account of a
    // rebuild that has ended.
    rebuilding_ = false;
    return pool_.create(bytes);
}

size_t VideoFrameQueue::size()
{
    std::lock_guard queue(queueMutex_);
    return frames_.size();
}

bool VideoFrameQueue::newestPts(int64_t& pts)
{
    std::lock_guard queue(queueMutex_);
    if (frames_.empty())
        return false;
    // Newest means last in queue order; the time stamps are not compared.
    pts = frames_.back().frame.pts;
    return true;
}

bool VideoFrameQueue::ptsRange(int64_t& oldest, int64_t& newest)
{
    std::lock_guard queue(queueMutex_);
    if (frames_.empty())
        return false;
    oldest = frames_.front().frame.pts;
    newest = frames_.back().frame.pts;
    return true;
}

void VideoFrameQueue::wake()
{
    std::lock_guard queue(queueMutex_);
    // Set under the queue lock, so a consumer between its test and its wait cannot miss it. It
    // stays set until reopen, so later pops do not wait either.
    woken_ = true;
    available_.notify_all();
}

void VideoFrameQueue::reopen()
{
    std::lock_guard queue(queueMutex_);
    woken_ = false;
}

}  // namespace vel
