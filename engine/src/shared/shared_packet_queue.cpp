// A sink's packet queue.
#include "shared/shared_packet_queue.h"

namespace vel {

// Hands packets from a producer to a consumer under a mutex by moving references, so no packet
// data is copied; what take() and flush() free is released after the lock is dropped.
SharedPacketQueue::~SharedPacketQueue()
{
    flush();
}

bool SharedPacketQueue::put(AVPacket* packet)
{
    AVPacket* held = av_packet_alloc();
    if (!held) {
        av_packet_unref(packet);
        return true;
    }
    av_packet_move_ref(held, packet);
    std::lock_guard lock(mutex_);
    packets_.push_back(held);
    // Room is judged after the push and the packet stays queued either way: the 100th put returns
    // true, the 101st false.
    return packets_.size() <= kRoom;
}

bool SharedPacketQueue::take(AVPacket* out)
{
    AVPacket* oldest = nullptr;
    {
        std::lock_guard lock(mutex_);
        if (packets_.empty())
            return false;
        oldest = packets_.front();
        packets_.pop_front();
    }
    av_packet_unref(out);
    av_packet_move_ref(out, oldest);
    av_packet_free(&oldest);
    return true;
}

void SharedPacketQueue::flush()
{
    std::deque<AVPacket*> dropped;
    {
        std::lock_guard lock(mutex_);
        dropped.swap(packets_);
    }
    for (AVPacket*& packet : dropped)
        av_packet_free(&packet);
}

size_t SharedPacketQueue::size() const
{
    std::lock_guard lock(mutex_);
    return packets_.size();
}

}  // namespace vel
