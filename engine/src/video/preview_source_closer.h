// Closes a player's live source once its preview has run, on a thread of its own
// that the player joins: the close must not outlive the player it works on.
#pragma once

#include <functional>
#include <mutex>
#include <thread>

namespace vel {

class PreviewSourceCloser {
public:
    PreviewSourceCloser() = default;
    PreviewSourceCloser(const PreviewSourceCloser&) = delete;
    PreviewSourceCloser& operator=(const PreviewSourceCloser&) = delete;
    // Joins a close still running.
    ~PreviewSourceCloser() { join(); }

    // Runs `close` once on the closer's thread; later calls do nothing. The
    // caller may hold locks that `close` needs, hence the thread.
    bool launch(std::function<void()> close);
    // Waits for the close; never call it from inside `close`.
    void join();
    bool launched() const;

private:
    mutable std::mutex mutex_;
    std::thread thread_;
    bool launched_ = false;
};

}  // namespace vel
