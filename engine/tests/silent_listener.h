// A TCP peer on loopback that accepts connections and never answers.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace vel::test {

class SilentListener {
public:
    SilentListener();
    ~SilentListener();
    SilentListener(const SilentListener&) = delete;
    SilentListener& operator=(const SilentListener&) = delete;

    uint16_t port() const { return port_; }
    // True once `count` connections were accepted (90 s at most).
    bool waitForConnections(int count);
    int connections();

private:
    void acceptLoop();

    int listener_ = -1;
    uint16_t port_ = 0;
    bool stop_ = false;
    std::mutex mutex_;
    std::condition_variable accepted_;
    std::vector<int> connections_;
    std::thread thread_;  // accepts until the destructor stops and joins it
};

}  // namespace vel::test
