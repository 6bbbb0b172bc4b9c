// Where a component's messages go: the host's message callback, with the
// player's handle and the callback's user value, through the player's gate.
#pragma once

#include "foundation/callback_gate.h"
#include "velplayer_api.h"

#include <cstdint>
#include <mutex>
#include <utility>
#include <vector>

namespace vel {

// Holds back the messages this thread sends while it holds a lock that the
// host may need from inside its callback; they go out in order when the scope
// ends. Declare it before the lock, so that it ends after the lock is released.
// A scope inside another adds to the outer one.
class HeldMessages {
public:
    HeldMessages() : outer_(current())
    {
        if (!outer_)
            current() = this;
    }
    ~HeldMessages()
    {
        if (outer_)
            return;
        current() = nullptr;
        for (const Message& message : messages_) {
            const CallbackGate::Pass pass(message.gate);
            if (pass)
                message.callback(message.handle, message.code, message.a1, message.a2, message.user);
        }
    }
    HeldMessages(const HeldMessages&) = delete;
    HeldMessages& operator=(const HeldMessages&) = delete;

    // The scope that holds this thread's messages, if any.
    static HeldMessages* active() { return current(); }

    struct Message {
        VelMsgCallback callback;
        CallbackGate* gate;
        int64_t handle;
        int64_t code;
        int64_t a1;
        int64_t a2;
        int64_t user;
    };
    void add(const Message& message) { messages_.push_back(message); }

private:
    static HeldMessages*& current()
    {
        thread_local HeldMessages* scope = nullptr;
        return scope;
    }

    HeldMessages* const outer_;
    std::vector<Message> messages_;
};

// Set from control threads and used from worker threads. A message is
// delivered with no lock held: the host may call other exports from its callback.
class MessageTarget {
public:
    // Without a gate every message is delivered (components tested on their own).
    explicit MessageTarget(CallbackGate* gate = nullptr) : gate_(gate) {}

    void set(VelMsgCallback callback, int64_t handle, int64_t user)
    {
        std::lock_guard lock(mutex_);
        callback_ = callback;
        handle_ = handle;
        user_ = user;
    }

    bool isSet() const
    {
        std::lock_guard lock(mutex_);
        return callback_ != nullptr;
    }

    std::pair<VelMsgCallback, int64_t> callbackAndUser() const
    {
        std::lock_guard lock(mutex_);
        return {callback_, user_};
    }

    void send(int64_t code, int64_t a1, int64_t a2) const
    {
        VelMsgCallback callback;
        int64_t handle;
        int64_t user;
        {
            std::lock_guard lock(mutex_);
            callback = callback_;
            handle = handle_;
            user = user_;
        }
        if (!callback)
            return;
        if (HeldMessages* held = HeldMessages::active()) {
            held->add({callback, gate_, handle, code, a1, a2, user});
            return;
        }
        const CallbackGate::Pass pass(gate_);
        if (pass)
            callback(handle, code, a1, a2, user);
    }

private:
    CallbackGate* const gate_;
    mutable std::mutex mutex_;
    VelMsgCallback callback_ = nullptr;
    int64_t handle_ = 0;
    int64_t user_ = 0;
};

}  // namespace vel
