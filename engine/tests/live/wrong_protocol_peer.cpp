// The peer that speaks the wrong protocol.
#include "wrong_protocol_peer.h"

#include "kelvo_testing/ports.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

namespace vel::test {

// Answers each loopback connection that sends something with a fixed HTTP reply, one connection at
// a time, on a thread that runs from construction to destruction.
WrongProtocolPeer::WrongProtocolPeer()
{
    listener_ = kelvo::testing::listenOnLoopback(port_);
    thread_ = std::thread([this] { serve(); });
}

WrongProtocolPeer::~WrongProtocolPeer()
{
    stop_ = true;
    // The join comes before the close because serve() keeps using the listener until it sees the
    // flag.
    thread_.join();
    ::close(listener_);
}

void WrongProtocolPeer::serve()
{
    static constexpr char kAnswer[] = "HTTP/1.0 200 OK\r\n\r\n";
    while (!stop_) {
        const int connection = kelvo::testing::acceptWithin(listener_, std::chrono::milliseconds(20));
        if (connection < 0)
            continue;
        pollfd request{connection, POLLIN, 0};
        char buffer[4096];
        // A client that sends nothing for a second is closed without a reply.
        if (::poll(&request, 1, 1000) > 0 && ::recv(connection, buffer, sizeof buffer, 0) > 0)
            (void)!::send(connection, kAnswer, sizeof kAnswer - 1, MSG_NOSIGNAL);
        ::close(connection);
    }
}

}  // namespace vel::test
