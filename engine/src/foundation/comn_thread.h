// Base of every long-running engine worker: start and stop in one fixed order.
#pragma once

#include "port/os_thread.h"

#include <atomic>
#include <cstdint>

namespace comn {

class Thread {
public:
    Thread() = default;
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;
    virtual ~Thread();

    // Clears the stop flag and starts the worker; false when it already runs
    // or the thread could not be created.
    bool start();
    // Sets the stop flag, wakes the worker, waits for it and forgets it.
    void stop();

    bool isRunning() const { return thread_.running(); }
    bool stopRequested() const { return stopFlag_.load(std::memory_order_acquire) != 0; }
    void setStackSize(int32_t bytes) { stackSize_ = bytes; }
    uint32_t threadId() const { return threadId_.load(std::memory_order_acquire); }
    // The worker's exit code after stop (run's result, or 1 when init failed).
    int exitCode() const { return exitCode_; }

protected:
    virtual int run() = 0;
    virtual bool init() { return true; }
    virtual void uninit() {}
    // Interrupts the worker's wait; owners override it to set their event.
    virtual void wake() {}

    // Asks the worker to end without waiting for it (stop does the waiting).
    void requestStop() { stopFlag_.exchange(1, std::memory_order_acq_rel); }

private:
    void entry();

    int32_t stackSize_ = 0;
    std::atomic<uint32_t> threadId_{0};
    std::atomic<int32_t> stopFlag_{0};
    int exitCode_ = 0;
    vel::OsThread thread_;
};

}  // namespace comn
