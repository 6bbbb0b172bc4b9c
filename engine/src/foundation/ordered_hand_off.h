// Items queued under a lock and handed on in order with no lock held: while
// one thread hands them on, another that would (or the same one, re-entered
// from inside a hand-off) leaves its items to it.
#pragma once

#include <deque>
#include <mutex>
#include <utility>

namespace vel {

template <typename T>
class OrderedHandOff {
public:
    void push(T item)
    {
        std::lock_guard lock(mutex_);
        items_.push_back(std::move(item));
    }

    template <typename HandOn>
    void drain(HandOn&& handOn)
    {
        std::unique_lock lock(mutex_);
        if (draining_)
            return;
        draining_ = true;
        while (!items_.empty()) {
            T item = std::move(items_.front());
            items_.pop_front();
            lock.unlock();
            handOn(item);
            lock.lock();
        }
        draining_ = false;
    }

private:
    std::mutex mutex_;
    std::deque<T> items_;
    bool draining_ = false;
};

}  // namespace vel
