// PCM tap.
#include "audio/pcm_tap.h"

#include "foundation/engine_log.h"
#include "port/tick_clock.h"

#include <cstdlib>
#include <cstring>

namespace vel {

// Stamps decoded PCM blocks with a time counted from the bytes taken so far and passes them to a
// host callback. install resets the clock state, take builds a self-contained block under the
// mutex, and send calls the host after that mutex is released. The first block after an install
// ties the byte clock to the host's start value. Removing the tap does not recall a block already
// taken.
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

PcmTap::Block PcmTap::take(const uint8_t* pcm, int32_t length, int32_t sampleRate, int32_t channels)
{
    Block block;
    std::lock_guard lock(mutex_);
    if (!callback_ || length <= 0 || sampleRate <= 0 || channels <= 0)
        return block;
    const int64_t now = wallClockMs();
    if (tapStartMs_ == 0)
        tapStartMs_ = now;
    // Counts the bytes before this block, so the stamp marks its start: 192000 bytes of 48000 Hz
    // stereo are 48000 frames, or 1000 ms.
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
        // Makes the first stamp the start value plus the time since install. Installed at 100000
        // with start value 5000 and a first block at 100120, the base is -95000 and the stamp
        // 5120. The base survives later clock restarts.
        timeBase_ = now + startValueMs_ - installTimeMs_ - time;
        rebase_ = false;
    }
    if (buffer_) {
        // The block goes out without a callback, so send skips it, yet its bytes already count and
        // later stamps stay right.
        if (length > bufferLength_)
            return block;
        std::memcpy(buffer_, pcm, static_cast<size_t>(length));
        block.data = buffer_;
    } else {
        block.copy.assign(pcm, pcm + length);
        // Moving the block keeps this pointer valid, since the vector's storage moves along; a
        // copied Block would still point into the original's storage.
        block.data = block.copy.data();
    }
    block.callback = callback_;
    block.user = user_;
    block.length = length;
    block.timeMs = time + timeBase_;
    return block;
}

void PcmTap::send(const Block& block)
{
    if (!block.callback)
        return;
    engineLog(0, "%s audio tap time %lld \n", "[AudioManager]", static_cast<long long>(block.timeMs));
    const CallbackGate::Pass pass(gate_);
    if (pass)
        block.callback(block.user, 1, 0, block.data, block.length, block.timeMs, 256);
}

}  // namespace vel
