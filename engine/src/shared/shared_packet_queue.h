// The packets of one sink of a shared source, oldest first; each packet owns its data.
#pragma once

extern "C" {
#include <libavcodec/packet.h>
}

#include <cstddef>
#include <deque>
#include <mutex>

namespace vel {

class SharedPacketQueue {
public:
    // Packets a queue holds before its reader has to wait for room.
    static constexpr size_t kRoom = 100;

    SharedPacketQueue() = default;
    ~SharedPacketQueue();
    SharedPacketQueue(const SharedPacketQueue&) = delete;
    SharedPacketQueue& operator=(const SharedPacketQueue&) = delete;

    // Takes over the packet's reference; true while the queue then holds at most kRoom packets.
    bool put(AVPacket* packet);
    // Moves the oldest packet's reference into `out`; false when the queue is empty.
    bool take(AVPacket* out);
    void flush();
    size_t size() const;

private:
    mutable std::mutex mutex_;
    std::deque<AVPacket*> packets_;
};

}  // namespace vel
