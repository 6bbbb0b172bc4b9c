// A TCP peer on loopback that answers every request with an HTTP status line
// and hangs up: an RTSP client finds invalid data in it.
#pragma once

#include <atomic>
#include <cstdint>
#include <thread>

namespace vel::test {

class WrongProtocolPeer {
public:
    WrongProtocolPeer();
    ~WrongProtocolPeer();
    WrongProtocolPeer(const WrongProtocolPeer&) = delete;
    WrongProtocolPeer& operator=(const WrongProtocolPeer&) = delete;

    uint16_t port() const { return port_; }

private:
    void serve();

    int listener_ = -1;
    uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;  // answers until the destructor stops and joins it
};

}  // namespace vel::test
