// Every few seconds, how much video and audio a player had queued when it last took a packet.
#pragma once

#include "foundation/callback_gate.h"
#include "foundation/comn_thread.h"
#include "port/manual_reset_event.h"
#include "velplayer_api.h"

#include <cstdint>
#include <mutex>

namespace vel {

class PlayStateReporter : public comn::Thread {
public:
    // Reports reach the host through the player's gate.
    PlayStateReporter(int64_t handle, CallbackGate& gate) : handle_(handle), gate_(gate) {}
    ~PlayStateReporter() override { stop(); }

    // Starts the reporting thread unless it runs.
    void setCallback(uint32_t intervalSeconds, VelPlayStateCallback callback);
    // Replaces the current sample.
    void update(int64_t timeMs, int64_t videoCachedMs, int64_t audioCachedMs);
    // Sends the current sample, then forgets it: (-1, -1, -1) until the next packet.
    void report();

protected:
    int run() override;
    void wake() override { event_.set(); }

private:
    const int64_t handle_;
    CallbackGate& gate_;
    ManualResetEvent event_;
    std::mutex mutex_;
    int64_t time_ = -1;
    int64_t videoCached_ = -1;
    int64_t audioCached_ = -1;
    uint32_t intervalSeconds_ = 2;
    VelPlayStateCallback callback_ = nullptr;
};

}  // namespace vel
