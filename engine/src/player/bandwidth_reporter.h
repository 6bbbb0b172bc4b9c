// Once a second, the packets a player took, averaged over a window of seconds.
#pragma once

#include "foundation/callback_gate.h"
#include "foundation/comn_thread.h"
#include "port/manual_reset_event.h"
#include "velplayer_api.h"

#include <cstdint>
#include <deque>
#include <mutex>

namespace vel {

class BandwidthReporter : public comn::Thread {
public:
    struct Sample {
        int64_t videoBytes = 0;
        int64_t audioBytes = 0;
        int64_t videoFrames = 0;
        int64_t audioFrames = 0;
    };

    // Reports reach the host through the player's gate.
    BandwidthReporter(int64_t handle, CallbackGate& gate) : handle_(handle), gate_(gate) {}
    ~BandwidthReporter() override { stop(); }

    // Starts the reporting thread with the first non-null callback.
    void setCallback(uint32_t window, VelBandwidthCallback callback, int64_t ctx);
    // Counts one packet into the current second.
    void count(bool video, int32_t bytes);
    // Sends the averages and opens a new second (the thread does this each second).
    void report();

protected:
    int run() override;
    void wake() override { event_.set(); }

private:
    void averageAndRoll(Sample& sum);

    const int64_t handle_;
    CallbackGate& gate_;
    ManualResetEvent event_;
    std::mutex mutex_;
    std::deque<Sample> samples_;
    uint32_t window_ = 5;
    VelBandwidthCallback callback_ = nullptr;
    int64_t ctx_ = 0;
};

}  // namespace vel
