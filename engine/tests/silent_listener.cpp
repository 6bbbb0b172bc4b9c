// Silent TCP peer.
#include "silent_listener.h"

#include "kelvo_testing/ports.h"

#include <unistd.h>

#include <chrono>

namespace vel::test {

// Accepts TCP connections and holds them open without reading or writing. The constructor opens
// the listener before starting the accept thread, which appends to connections_ while other
// threads wait or count; mutex_ guards that list and stop_.
SilentListener::SilentListener()
{
    listener_ = kelvo::testing::listenOnLoopback(port_);
    thread_ = std::thread([this] { acceptLoop(); });
}

SilentListener::~SilentListener()
{
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    // The join must precede the closes, as the thread still uses the listener and may append a
    // connection. Accept waits are 20 ms slices, so stop_ is noticed soon.
    thread_.join();
    for (int connection : connections_)
        ::close(connection);
    ::close(listener_);
}

bool SilentListener::waitForConnections(int count)
{
    std::unique_lock lock(mutex_);
    return accepted_.wait_for(lock, std::chrono::seconds(90),
                              [&] { return static_cast<int>(connections_.size()) >= count; });
}

int SilentListener::connections()
{
    std::lock_guard lock(mutex_);
    return static_cast<int>(connections_.size());
}

void SilentListener::acceptLoop()
{
    for (;;) {
        {
            std::lock_guard lock(mutex_);
            if (stop_)
                return;
        }
        const int connection = kelvo::testing::acceptWithin(listener_, std::chrono::milliseconds(20));
        if (connection < 0)
            continue;
        std::lock_guard lock(mutex_);
        connections_.push_back(connection);
        accepted_.notify_all();
    }
}

}  // namespace vel::test
