// A callback interface that the library calls from its threads and that its
// owner may replace at any time: replacing waits until no call of the old one
// is running, so that the owner may free it right afterwards.
//
//   CallbackSlot<IZEVOInteractRemoteVideoRenderCallback> hook;
//   if (auto use = hook.Acquire()) use->OnRemoteVideoFrame(uid, stream, frame);   // library thread
//   hook.Set(nullptr);                                                         // owner's thread
#pragma once

#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>

namespace ZEVO::INTERACT {

// How many slot calls the current thread is inside: a thread never waits for itself.
inline thread_local int callback_depth = 0;

template <typename Interface>
class CallbackSlot {
 public:
  // One call in progress; the interface stays valid while it lives.
  class Use {
   public:
    Use(const Use&) = delete;
    Use& operator=(const Use&) = delete;
    ~Use() {
      if (target_ == nullptr) return;
      --callback_depth;
      std::lock_guard lock(slot_->mutex_);
      if (--slot_->in_flight_[generation_] == 0) slot_->in_flight_.erase(generation_);
      slot_->finished_.notify_all();
    }
    explicit operator bool() const { return target_ != nullptr; }
    Interface* operator->() const { return target_; }
    Interface& operator*() const { return *target_; }

   private:
    friend class CallbackSlot;
    explicit Use(CallbackSlot& slot) : slot_(&slot) {
      std::lock_guard lock(slot.mutex_);
      target_ = slot.target_;
      generation_ = slot.generation_;
      if (target_ == nullptr) return;
      ++slot.in_flight_[generation_];
      ++callback_depth;
    }

    CallbackSlot* slot_;
    Interface* target_ = nullptr;
    uint64_t generation_ = 0;
  };

  Use Acquire() { return Use(*this); }

  // Returns once no call of the previous interface is running, except when
  // called from inside a callback, which cannot wait for itself.
  void Set(Interface* target) {
    std::unique_lock lock(mutex_);
    target_ = target;
    const uint64_t replaced = generation_++;
    if (callback_depth > 0) return;
    finished_.wait(lock, [&] { return in_flight_.empty() || in_flight_.begin()->first > replaced; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable finished_;
  Interface* target_ = nullptr;
  uint64_t generation_ = 0;
  // Calls in progress by the generation of the interface they use.
  std::map<uint64_t, int> in_flight_;
};

}  // namespace ZEVO::INTERACT
