// Decoded frames waiting for a recorder's encoder thread, oldest first, with a
// bound beyond which the oldest frame gives way.
#pragma once

#include "recorder/frame_ptr.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>

namespace vel {

class RecorderFrameQueue {
public:
    // limit: frames kept; a push onto a queue already holding more drops the oldest.
    explicit RecorderFrameQueue(size_t limit);

    // Queues an independent copy of the frame; false when no copy could be made.
    bool push(const AVFrame& frame);
    // The oldest frame; null when none came within the wait or wake() was called.
    FramePtr waitPop(std::chrono::milliseconds wait);
    // Ends the current wait of the consumer.
    void wake();
    void clear();
    size_t size();

private:
    const size_t limit_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<FramePtr> frames_;
    uint64_t wakes_ = 0;
};

// A frame that owns its own copy of the frame's data and properties.
FramePtr copyFrame(const AVFrame& frame);

}  // namespace vel
