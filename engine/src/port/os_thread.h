// A joinable native thread with a chosen stack size (std::thread cannot set one).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <pthread.h>

namespace vel {

class OsThread {
public:
    OsThread() = default;
    OsThread(const OsThread&) = delete;
    OsThread& operator=(const OsThread&) = delete;
    ~OsThread();

    // Starts body on a new thread; stackSize 0 keeps the system default.
    bool start(int32_t stackSize, std::function<void()> body);
    // Waits for the thread to end; does nothing when none runs.
    void join();
    bool running() const { return started_.load(std::memory_order_acquire); }

    // Kernel id of the calling thread.
    static uint32_t currentId();

private:
    static void* entry(void* self);

    pthread_t thread_{};
    // Read by other threads (a pusher asking whether the worker still runs).
    std::atomic<bool> started_{false};
    std::function<void()> body_;
};

// Lets other threads run for about ms milliseconds.
void sleepMs(uint32_t ms);

}  // namespace vel
