// Silent TCP peer.
#include "silent_listener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

namespace vel::test {

SilentListener::SilentListener()
{
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_, 16) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        throw std::runtime_error("silent listener: cannot listen on loopback");
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { acceptLoop(); });
}

SilentListener::~SilentListener()
{
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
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
        pollfd waiting{listener_, POLLIN, 0};
        if (::poll(&waiting, 1, 20) <= 0)
            continue;
        const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0)
            continue;
        std::lock_guard lock(mutex_);
        connections_.push_back(connection);
        accepted_.notify_all();
    }
}

}  // namespace vel::test
