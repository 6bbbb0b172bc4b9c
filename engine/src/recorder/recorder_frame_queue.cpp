/*
 * Hands frames from a producer to a consumer thread through a deque guarded by one mutex. push
 * never waits for room, so a slow consumer loses old frames instead of stalling the producer.
 * waitPop sleeps until a frame arrives, wake() raises the counter or the time runs out.
 */
#include "recorder/recorder_frame_queue.h"

#include "foundation/engine_log.h"

namespace vel {

RecorderFrameQueue::RecorderFrameQueue(size_t limit) : limit_(limit) {}

// A deep copy, not a reference: a reference would keep the decoder's buffer
// pool alive from the encoder threads, and release its buffers to the pool
// from there.
FramePtr copyFrame(const AVFrame& frame)
{
    FramePtr copy(av_frame_alloc());
    if (!copy)
        return nullptr;
    // av_frame_get_buffer sizes the buffers from these fields, so they come first; the same code
    // serves pictures and audio.
    copy->format = frame.format;
    copy->width = frame.width;
    copy->height = frame.height;
    copy->nb_samples = frame.nb_samples;
    copy->sample_rate = frame.sample_rate;
    if (av_channel_layout_copy(&copy->ch_layout, &frame.ch_layout) < 0 || av_frame_get_buffer(copy.get(), 32) < 0 ||
        av_frame_copy(copy.get(), &frame) < 0 || av_frame_copy_props(copy.get(), &frame) < 0)
        return nullptr;
    return copy;
}

bool RecorderFrameQueue::push(const AVFrame& frame)
{
    // Copied before the lock is taken, so the consumer is not held up by the copying.
    FramePtr copy = copyFrame(frame);
    if (!copy) {
        engineLog(3, "%s cannot copy a frame \n", "VelRecorder");
        return false;
    }
    {
        std::lock_guard lock(mutex_);
        // Tested before the new frame goes in: with a limit of 15 the queue levels off at 16
        // frames.
        if (frames_.size() > limit_) {
            frames_.pop_front();
            engineLog(1, "%s drop one frame \n", "VelRecorder");
        }
        frames_.push_back(std::move(copy));
    }
    changed_.notify_one();
    return true;
}

FramePtr RecorderFrameQueue::waitPop(std::chrono::milliseconds wait)
{
    std::unique_lock lock(mutex_);
    // Only a wake() after this point ends the wait; earlier ones leave no trace. A queued frame is
    // returned even when a wake came too.
    const uint64_t wakes = wakes_;
    changed_.wait_for(lock, wait, [&] { return !frames_.empty() || wakes_ != wakes; });
    if (frames_.empty())
        return nullptr;
    FramePtr frame = std::move(frames_.front());
    frames_.pop_front();
    return frame;
}

void RecorderFrameQueue::wake()
{
    {
        std::lock_guard lock(mutex_);
        ++wakes_;
    }
    changed_.notify_all();
}

void RecorderFrameQueue::clear()
{
    std::lock_guard lock(mutex_);
    frames_.clear();
}

size_t RecorderFrameQueue::size()
{
    std::lock_guard lock(mutex_);
    return frames_.size();
}

}  // namespace vel
