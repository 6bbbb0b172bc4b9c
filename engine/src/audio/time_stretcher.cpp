// SoundTouch configuration and the 16-bit/float conversion around it.
#include "audio/time_stretcher.h"

#include <soundtouch/SoundTouch.h>

#include <algorithm>
#include <cmath>

namespace vel {

// Changes the tempo of 16-bit PCM by passing it through SoundTouch as floats. configure must set
// the stream's format before process is used on it, because the channel count turns frames into
// sample counts everywhere. process queues the input and then drains what is ready, so one call's
// output need not match its input. One float vector serves both directions and only grows.
TimeStretcher::TimeStretcher() : soundTouch_(std::make_unique<soundtouch::SoundTouch>()) {}

TimeStretcher::~TimeStretcher() = default;

void TimeStretcher::configure(int32_t sampleRate, int32_t channels, float rate)
{
    channels_ = std::max(1, channels);
    // Audio still queued from the previous setup is dropped here, so it cannot come out under the
    // new format.
    soundTouch_->clear();
    soundTouch_->setSampleRate(static_cast<unsigned>(std::max(1, sampleRate)));
    soundTouch_->setChannels(static_cast<unsigned>(channels_));
    soundTouch_->setTempoChange(0);
    soundTouch_->setPitchSemiTones(0);
    soundTouch_->setRateChange(0);
    soundTouch_->setSetting(SETTING_USE_AA_FILTER, 1);
    soundTouch_->setSetting(SETTING_SEQUENCE_MS, 40);
    soundTouch_->setSetting(SETTING_SEEKWINDOW_MS, 15);
    soundTouch_->setSetting(SETTING_OVERLAP_MS, 8);
    // SoundTouch takes a percentage: rate 1.5 becomes +50 and rate 0.5 becomes -50.
    soundTouch_->setTempoChange((rate - 1.0f) * 100.0f);
}

size_t TimeStretcher::process(const int16_t* in, size_t frames, int16_t* out, size_t maxFrames)
{
    const size_t samples = frames * static_cast<size_t>(channels_);
    if (floats_.size() < samples)
        floats_.resize(samples);
    for (size_t i = 0; i < samples; ++i)
        floats_[i] = static_cast<float>(in[i]) / 32768.0f;
    // With zero frames the call only drains output that is already waiting.
    if (frames > 0)
        soundTouch_->putSamples(floats_.data(), static_cast<unsigned>(frames));

    size_t received = 0;
    // The input buffer can be reused because putSamples has copied the samples into SoundTouch's
    // own queue.
    std::vector<float>& chunk = floats_;
    while (received < maxFrames) {
        // Asks for at least 1024 frames at a time, but never for more than the caller still has
        // room for. Output beyond maxFrames stays queued for the next call.
        const size_t want = std::min(maxFrames - received, std::max<size_t>(frames, 1024));
        if (chunk.size() < want * static_cast<size_t>(channels_))
            chunk.resize(want * static_cast<size_t>(channels_));
        const size_t got = soundTouch_->receiveSamples(chunk.data(), static_cast<unsigned>(want));
        if (got == 0)
            break;
        int16_t* dst = out + received * static_cast<size_t>(channels_);
        // Input scaled by 1/32768 is scaled back here; a float of 1.0 would give 32768, one above
        // the 16-bit range, hence the clamp.
        for (size_t i = 0; i < got * static_cast<size_t>(channels_); ++i)
            dst[i] = static_cast<int16_t>(std::clamp(std::lround(chunk[i] * 32768.0f), -32768L, 32767L));
        received += got;
    }
    return received;
}

size_t TimeStretcher::pendingFrames() const
{
    return soundTouch_->numUnprocessedSamples();
}

}  // namespace vel
