// The host's tap on a player's decoded PCM, with time stamps on the host's time line.
#pragma once

#include "foundation/callback_gate.h"
#include "velplayer_api.h"

#include <cstdint>
#include <mutex>

namespace vel {

class PcmTap {
public:
    // Blocks reach the host through the player's gate (none: always).
    explicit PcmTap(CallbackGate* gate = nullptr) : gate_(gate) {}

    // A null callback removes the tap; a second install while one is set is ignored.
    void install(VelAudioSourceCallback callback, int64_t user, int64_t startValueMs, void* buffer,
                 int32_t bufferLength);
    bool installed();
    // Reports one decoded block of interleaved 16-bit PCM.
    void deliver(const uint8_t* pcm, int32_t length, int32_t sampleRate, int32_t channels);

private:
    CallbackGate* const gate_;
    std::mutex mutex_;
    VelAudioSourceCallback callback_ = nullptr;
    int64_t user_ = 0;
    int64_t startValueMs_ = 0;
    void* buffer_ = nullptr;
    int32_t bufferLength_ = 0;
    int64_t installTimeMs_ = 0;
    int64_t timeBase_ = 0;
    bool rebase_ = false;
    int64_t tapStartMs_ = 0;
    int64_t deliveredBytes_ = 0;
};

}  // namespace vel
