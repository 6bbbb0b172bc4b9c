// A player's output source.
#include "audio/audio_output_source.h"

#include "audio/audio_render_sdl.h"
#include "foundation/engine_log.h"

#include <cstring>
#include <new>

namespace vel {
namespace {

// Buffers one player's 16-bit PCM between the side that appends it with pushPcm() and the shared
// output's callback, which drains it through take(). pushPcm() answers with the bytes still
// wanted, so its caller can pace itself. mutex_ guards the buffer, the format and the volume; it
// is released before the shared output is called, so no thread holds it while waiting for the
// output's own mutexes.
constexpr const char* kTag = "AudioRenderSdl";

}  // namespace

AudioOutputSource::AudioOutputSource() : output_(AudioRenderSdl::instance())
{
    buffer_.reset(new (std::nothrow) uint8_t[kBufferBytes]());
    if (!buffer_) {
        engineLog(4, "%s malloc error \n", kTag);
        return;
    }
    output_->addSource(this);
}

AudioOutputSource::~AudioOutputSource()
{
    // A source without a buffer was not added to the output, so there is nothing to unregister.
    if (!buffer_)
        return;
    // Unlinking comes first: the callback walks the list under the sources mutex, so once this
    // returns no take() can be running on this object.
    output_->removeSource(this);
    std::lock_guard lock(mutex_);
    buffer_.reset();
    byteCount_ = 0;
}

int AudioOutputSource::open(int32_t sampleRate, int32_t channels)
{
    {
        std::lock_guard lock(mutex_);
        sampleRate_ = sampleRate;
        channels_ = channels;
    }
    return output_->open(sampleRate, channels);
}

int64_t AudioOutputSource::pushPcm(const uint8_t* pcm, int64_t length)
{
    {
        std::lock_guard lock(mutex_);
        if (!buffer_ || length < 0 || byteCount_ + length > kBufferBytes) {
            engineLog(3, "%s loss audio data \n", kTag);
        } else if (length > 0) {
            std::memcpy(buffer_.get() + byteCount_, pcm, static_cast<size_t>(length));
            byteCount_ += length;
        }
    }
    return wantedBytes();
}

int64_t AudioOutputSource::pushPcmRecord(MediaBuffer* buffer)
{
    if (!buffer)
        return wantedBytes();
    buffer->spare = 0;
    const int64_t wanted = pushPcm(buffer->data, buffer->length);
    buffer->ops->free(buffer);
    return wanted;
}

int64_t AudioOutputSource::wantedBytes()
{
    int64_t target;
    int64_t held;
    {
        std::lock_guard lock(mutex_);
        // A 16-bit sample takes 2 bytes, so the factor 300 gives 150 ms: 48000 Hz stereo yields
        // 28800 of the 192000 bytes that play in a second.
        target = int64_t{sampleRate_} * channels_ * 300 / 1000;
        held = byteCount_;
    }
    const int64_t wanted = target - held - output_->queuedBytes();
    return wanted > 0 ? wanted : 0;
}

int64_t AudioOutputSource::latencyMs()
{
    int64_t bytesPerSecond;
    int64_t held;
    {
        std::lock_guard lock(mutex_);
        bytesPerSecond = int64_t{sampleRate_} * channels_ * 2;
        held = byteCount_;
    }
    if (bytesPerSecond <= 0)
        return 0;
    return (held + output_->queuedBytes()) * 1000 / bytesPerSecond;
}

int64_t AudioOutputSource::heldMs()
{
    return durationMs(bufferedBytes());
}

int64_t AudioOutputSource::durationMs(int64_t bytes)
{
    std::lock_guard lock(mutex_);
    const int64_t bytesPerSecond = int64_t{sampleRate_} * channels_ * 2;
    return bytesPerSecond > 0 ? bytes * 1000 / bytesPerSecond : 0;
}

int64_t AudioOutputSource::bufferedBytes()
{
    std::lock_guard lock(mutex_);
    return byteCount_;
}

void AudioOutputSource::setVolume(float volume)
{
    std::lock_guard lock(mutex_);
    volume_ = volume;
}

float AudioOutputSource::volume()
{
    std::lock_guard lock(mutex_);
    return volume_;
}

bool AudioOutputSource::take(uint8_t* out, int64_t length, float& volume)
{
    std::lock_guard lock(mutex_);
    // All or nothing: with 4000 bytes waiting and 4096 asked for, the bytes stay for a later pull
    // and this source is left out of the mix.
    if (!buffer_ || byteCount_ < length)
        return false;
    std::memcpy(out, buffer_.get(), static_cast<size_t>(length));
    byteCount_ -= length;
    std::memmove(buffer_.get(), buffer_.get() + length, static_cast<size_t>(byteCount_));
    volume = volume_;
    return true;
}

}  // namespace vel
