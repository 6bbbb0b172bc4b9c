// When the player hands over a bright picture after dark ones: the delivery
// times of the white flashes, taken in the frame callback.
#pragma once

#include "velplayer_api.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

namespace engine_bench {

class FlashWatcher {
public:
    // The engine's frame callback; `user` is the watcher.
    static void callback(const VelVideoFrame* frame, int64_t user);
    int64_t user() { return reinterpret_cast<int64_t>(this); }

    // Steady-clock seconds of each flash delivered so far.
    std::vector<double> flashes();
    int64_t frames();
    // Waits until `count` flashes came, up to `limitSeconds`; false on the limit.
    bool waitForFlashes(size_t count, double limitSeconds);

private:
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::vector<double> flashes_;
    int64_t frames_ = 0;
    bool bright_ = false;
};

// Mean of the red channel over a grid of an RGBA picture, 0 to 255.
double meanRed(const VelVideoFrame& frame);

}  // namespace engine_bench
