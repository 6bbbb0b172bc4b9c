// One player's PCM on its way to the shared audio device.
#pragma once

#include "velplayer_api.h"

#include <cstdint>
#include <memory>
#include <mutex>

namespace vel {

class AudioRenderSdl;

class AudioOutputSource {
public:
    static constexpr int64_t kBufferBytes = 1048576;

    // Registers with the process-wide output; `registered` tells whether the buffer could be made.
    AudioOutputSource();
    // Unregisters (closing the device with the last source).
    ~AudioOutputSource();
    AudioOutputSource(const AudioOutputSource&) = delete;
    AudioOutputSource& operator=(const AudioOutputSource&) = delete;

    bool registered() const { return buffer_ != nullptr; }

    // Stores the format and opens the device when no source has; negative on failure.
    int open(int32_t sampleRate, int32_t channels);
    // Appends PCM (dropping the whole block when it would overflow); returns wantedBytes().
    int64_t pushPcm(const uint8_t* pcm, int64_t length);
    // As pushPcm with a media buffer's data; the buffer is freed in every case.
    int64_t pushPcmRecord(MediaBuffer* buffer);
    // Bytes still wanted below the 150 ms fill target.
    int64_t wantedBytes();
    int64_t latencyMs();
    // The sound waiting in this source alone, in ms of output.
    int64_t heldMs();
    // How long `bytes` of this source's PCM play.
    int64_t durationMs(int64_t bytes);
    int64_t bufferedBytes();

    void setVolume(float volume);
    float volume();

private:
    friend class AudioRenderSdl;
    // Pull side: moves `length` bytes to `out` when that many are waiting.
    bool take(uint8_t* out, int64_t length, float& volume);

    std::shared_ptr<AudioRenderSdl> output_;
    std::mutex mutex_;
    float volume_ = 1.0f;
    std::unique_ptr<uint8_t[]> buffer_;
    int64_t byteCount_ = 0;
    int32_t sampleRate_ = 0;
    int32_t channels_ = 0;
};

}  // namespace vel
