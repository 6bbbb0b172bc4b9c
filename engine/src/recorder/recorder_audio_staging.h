// Decoded audio on its way to the audio encoder: converted to the encoder's
// sample format, layout and rate, and cut into whole encoder frames.
#pragma once

#include "recorder/frame_ptr.h"

#include <cstdint>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/samplefmt.h>
}

struct AVAudioFifo;
struct AVCodecContext;
struct SwrContext;

namespace vel {

class RecorderAudioStaging {
public:
    RecorderAudioStaging() = default;
    RecorderAudioStaging(const RecorderAudioStaging&) = delete;
    RecorderAudioStaging& operator=(const RecorderAudioStaging&) = delete;
    ~RecorderAudioStaging();

    // Takes the encoder's format, layout, rate and frame size; drops what was staged.
    bool configure(const AVCodecContext& encoder);
    // Converts a decoded frame whose pts (ms, from the recording's start) is ptsMs.
    bool push(const AVFrame& frame, int64_t ptsMs);
    // The next whole encoder frame with its pts in samples, or null. With
    // drain the resampler's remainder and a last, shorter frame come out too.
    FramePtr pull(bool drain);
    void reset();

private:
    bool follow(const AVFrame& frame);
    bool write(uint8_t** samples, int count);

    SwrContext* resampler_ = nullptr;
    AVAudioFifo* fifo_ = nullptr;
    FramePtr converted_;

    AVSampleFormat format_ = AV_SAMPLE_FMT_NONE;
    AVChannelLayout layout_{};
    int32_t rate_ = 0;
    int32_t frameSize_ = 0;

    AVSampleFormat inFormat_ = AV_SAMPLE_FMT_NONE;
    AVChannelLayout inLayout_{};
    int32_t inRate_ = 0;

    // pts of the first staged sample, in samples; unset until the first push.
    int64_t headPts_ = INT64_MIN;
};

}  // namespace vel
