// Finishes the closes that a player's own callback asked for: the thread that
// called Close is one the teardown joins, so the teardown runs on this thread
// once that callback has returned.
#pragma once

#include "foundation/comn_thread.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

namespace vel {

class CloseFinisher : public comn::Thread {
public:
    // Finishes what is still pending, then joins the thread.
    ~CloseFinisher() override;

    // Runs `finish` on the finisher's thread, started with the first one.
    void finishLater(std::function<void()> finish);

protected:
    int run() override;
    void wake() override;

private:
    std::mutex mutex_;
    std::condition_variable pendingChanged_;
    std::deque<std::function<void()>> pending_;
};

}  // namespace vel
