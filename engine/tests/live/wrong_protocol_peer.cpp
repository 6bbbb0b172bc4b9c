// The peer that speaks the wrong protocol.
#include "wrong_protocol_peer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace vel::test {

WrongProtocolPeer::WrongProtocolPeer()
{
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_, 16) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        throw std::runtime_error("wrong-protocol peer: cannot listen on loopback");
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { serve(); });
}

WrongProtocolPeer::~WrongProtocolPeer()
{
    stop_ = true;
    thread_.join();
    ::close(listener_);
}

void WrongProtocolPeer::serve()
{
    static constexpr char kAnswer[] = "HTTP/1.0 200 OK\r\n\r\n";
    while (!stop_) {
        pollfd waiting{listener_, POLLIN, 0};
        if (::poll(&waiting, 1, 20) <= 0)
            continue;
        const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0)
            continue;
        pollfd request{connection, POLLIN, 0};
        char buffer[4096];
        if (::poll(&request, 1, 1000) > 0 && ::recv(connection, buffer, sizeof buffer, 0) > 0)
            (void)!::send(connection, kAnswer, sizeof kAnswer - 1, MSG_NOSIGNAL);
        ::close(connection);
    }
}

}  // namespace vel::test
