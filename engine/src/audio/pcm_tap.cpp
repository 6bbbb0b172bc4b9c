// PCM tap.
#include "audio/pcm_tap.h"

#include "foundation/engine_log.h"
#include "port/tick_clock.h"

#include <cstdlib>
#include <cstring>

namespace vel {

void PcmTap::install(VelAudioSourceCallback callback, int64_t user, int64_t startValueMs, void* buffer,
                     int32_t bufferLength)
{
    std::lock_guard lock(mutex_);
    if (!callback) {
        callback_ = nullptr;
        user_ = 0;
        buffer_ = nullptr;
        bufferLength_ = 0;
        return;
    }
    if (callback_)
        return;
    callback_ = callback;
    user_ = user;
    startValueMs_ = startValueMs;
    buffer_ = buffer;
    bufferLength_ = bufferLength;
    installTimeMs_ = wallClockMs();
    rebase_ = true;
    tapStartMs_ = 0;
    deliveredBytes_ = 0;
}

bool PcmTap::installed()
{
    std::lock_guard lock(mutex_);
    return callback_ != nullptr;
}

void PcmTap::deliver(const uint8_t* pcm, int32_t length, int32_t sampleRate, int32_t channels)
{
    std::lock_guard lock(mutex_);
    if (!callback_ || length <= 0 || sampleRate <= 0 || channels <= 0)
        return;
    const int64_t now = wallClockMs();
    if (tapStartMs_ == 0)
        tapStartMs_ = now;
    int64_t ms = deliveredBytes_ / (2 * channels) * 1000 / sampleRate;
    // The block clock drifted from the wall clock (a stall or a jump): start over.
    if (std::llabs(now - ms - tapStartMs_) >= 200) {
        tapStartMs_ = now;
        deliveredBytes_ = 0;
        ms = 0;
    }
    deliveredBytes_ += length;
    const int64_t time = tapStartMs_ + ms;
    if (rebase_) {
        timeBase_ = now + startValueMs_ - installTimeMs_ - time;
        rebase_ = false;
    }
    const int64_t reported = time + timeBase_;
    const void* data = pcm;
    if (buffer_) {
        if (length > bufferLength_)
            return;
        std::memcpy(buffer_, pcm, static_cast<size_t>(length));
        data = buffer_;
    }
    engineLog(0, "%s audio tap time %lld \n", "[AudioManager]", static_cast<long long>(reported));
    const CallbackGate::Pass pass(gate_);
    if (pass)
        callback_(user_, 1, 0, data, length, reported, 256);
}

}  // namespace vel
