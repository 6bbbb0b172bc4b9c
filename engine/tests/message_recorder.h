// Test helper: collects a player's messages and lets a test wait for them.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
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

    // Waits until `code` arrived `count` times; past `limit` the wait fails
    // with what did arrive, so a path that never answers fails its test
    // instead of hanging the run.
    [[nodiscard]] testing::AssertionResult waitFor(int64_t code, int count = 1,
                                                   std::chrono::seconds limit = std::chrono::seconds(60));
    // Waits until `code` arrived after the first `after` (e.g. a buffering
    // start once the audio has begun).
    [[nodiscard]] testing::AssertionResult waitForAfter(int64_t code, int64_t after,
                                                        std::chrono::seconds limit = std::chrono::seconds(60));
    std::vector<Message> messages();
    // The codes received, in order, keeping only those listed.
    std::vector<int64_t> codes(const std::vector<int64_t>& only);

private:
    // Waits until `count(messages)` reaches `wanted`, describing what came on a timeout.
    testing::AssertionResult waitUntil(const std::function<int64_t(const std::vector<Message>&)>& count,
                                       int64_t wanted, std::chrono::seconds limit, const std::string& what);

    std::mutex mutex_;
    std::condition_variable arrived_;
    std::vector<Message> messages_;
};

}  // namespace vel::test
