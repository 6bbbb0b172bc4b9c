// Callback gate.
#include "foundation/callback_gate.h"

namespace vel {
namespace {

// The innermost pass the calling thread holds (a delivery may close another
// player, whose destruction message is delivered inside it).
thread_local CallbackGate::Pass* tInnermost = nullptr;

}  // namespace

CallbackGate::Pass::Pass(CallbackGate* gate) : gate_(gate), outer_(tInnermost)
{
    if (!gate_) {
        open_ = true;
        return;
    }
    std::lock_guard lock(gate_->mutex_);
    if (gate_->shut_)
        return;
    ++gate_->inFlight_;
    open_ = true;
    tInnermost = this;
}

CallbackGate::Pass::~Pass()
{
    if (!gate_ || !open_)
        return;
    tInnermost = outer_;
    std::lock_guard lock(gate_->mutex_);
    --gate_->inFlight_;
    gate_->left_.notify_all();
}

int CallbackGate::heldByThisThread() const
{
    int held = 0;
    for (const Pass* pass = tInnermost; pass; pass = pass->outer_) {
        if (pass->gate_ == this)
            ++held;
    }
    return held;
}

bool CallbackGate::insideDelivery() const
{
    return heldByThisThread() > 0;
}

void CallbackGate::shut()
{
    const int own = heldByThisThread();
    std::unique_lock lock(mutex_);
    shut_ = true;
    left_.wait(lock, [&] { return inFlight_ <= own; });
}

}  // namespace vel
