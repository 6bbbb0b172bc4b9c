// The door through which one player's callbacks reach the host: it counts the
// deliveries in progress, so that a close can shut it and wait for them, and
// tells whether the calling thread is inside one of them.
#pragma once

#include <condition_variable>
#include <mutex>

namespace vel {

class CallbackGate {
public:
    // Holds the gate for one delivery on this thread; false when it is shut.
    class Pass {
    public:
        explicit Pass(CallbackGate* gate);
        ~Pass();
        Pass(const Pass&) = delete;
        Pass& operator=(const Pass&) = delete;
        explicit operator bool() const { return open_; }

    private:
        friend class CallbackGate;
        CallbackGate* const gate_;
        bool open_ = false;
        Pass* const outer_;  // the pass this thread held before this one
    };

    // True while the calling thread delivers one of this gate's callbacks.
    bool insideDelivery() const;
    // No delivery starts any more; returns once those on other threads ended.
    void shut();

private:
    int heldByThisThread() const;

    mutable std::mutex mutex_;
    std::condition_variable left_;
    int inFlight_ = 0;
    bool shut_ = false;
};

}  // namespace vel
