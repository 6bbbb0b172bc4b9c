// Re-entrant lock: the engine relies on a thread being able to take a lock it already holds.
#pragma once

#include <mutex>

namespace vel {

// The engine's critical section. Windows critical sections are re-entrant and
// several engine paths re-enter them (a player's control operation calling a
// helper that locks again), so this stays recursive on Linux as well.
class CriticalSection {
public:
    void lock() { mutex_.lock(); }
    void unlock() { mutex_.unlock(); }
    bool try_lock() { return mutex_.try_lock(); }

private:
    std::recursive_mutex mutex_;
};

}  // namespace vel
