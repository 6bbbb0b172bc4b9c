// The host's tap on a player's decoded PCM, with time stamps on the host's time line.
#pragma once

#include "foundation/callback_gate.h"
#include "velplayer_api.h"

#include <cstdint>
#include <mutex>
#include <vector>

namespace vel {

class PcmTap {
public:
    // Blocks reach the host through the player's gate (none: always).
    explicit PcmTap(CallbackGate* gate = nullptr) : gate_(gate) {}

    // A null callback removes the tap; a second install while one is set is ignored.
    void install(VelAudioSourceCallback callback, int64_t user, int64_t startValueMs, void* buffer,
                 int32_t bufferLength);
    bool installed();

    // One block on its way to the host: what the callback gets, copied, so
    // that it goes out with no lock held (the host may remove or replace the
    // tap, or call any other export of its player, from inside the callback).
    struct Block {
        VelAudioSourceCallback callback = nullptr;
        int64_t user = 0;
        const void* data = nullptr;
        int32_t length = 0;
        int64_t timeMs = 0;
        std::vector<uint8_t> copy;  // the engine's own PCM, when no host buffer was given
    };
    // Takes one decoded block of interleaved 16-bit PCM for the tap (an empty
    // block when none is installed or it does not fit the host's buffer).
    Block take(const uint8_t* pcm, int32_t length, int32_t sampleRate, int32_t channels);
    // Hands a taken block to the host; call with no engine lock held.
    void send(const Block& block);
    void deliver(const uint8_t* pcm, int32_t length, int32_t sampleRate, int32_t channels)
    {
        send(take(pcm, length, sampleRate, channels));
    }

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
