// Test helper: collects a player's messages and lets a test wait for them.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

namespace vel::test {

class MessageRecorder {
public:
    struct Message {
        int64_t code;
        int64_t a1;
        int64_t a2;
    };

    // The engine's message callback; `user` is the recorder.
    static void callback(int64_t handle, int64_t code, int64_t a1, int64_t a2, int64_t user);
    int64_t user() { return reinterpret_cast<int64_t>(this); }

    // Waits (ctest's timeout catches a hang) until `code` arrived `count` times.
    void waitFor(int64_t code, int count = 1);
    std::vector<Message> messages();
    // The codes received, in order, keeping only those listed.
    std::vector<int64_t> codes(const std::vector<int64_t>& only);

private:
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::vector<Message> messages_;
};

}  // namespace vel::test
