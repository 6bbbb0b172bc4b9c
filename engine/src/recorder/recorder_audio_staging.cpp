/*
 * Turns decoded audio into encoder-sized frames in two stages: a resampler writes into a reused
 * scratch frame, and a sample FIFO collects its output until a whole frame can be cut. configure
 * has to succeed first, because push and pull both give up while there is no FIFO. push rebuilds
 * the resampler whenever the input's layout, format or rate changes. pull stamps frames from a
 * running sample count, which push moves forward only across large gaps. Nothing here locks, so
 * one thread at a time may use an object.
 */
#include "recorder/recorder_audio_staging.h"

#include "foundation/engine_log.h"

#include <algorithm>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/mathematics.h>
#include <libswresample/swresample.h>
}

namespace vel {
namespace {

constexpr const char* kTag = "VelRecorder";
// A source pts further than this from where the staged samples end moves the
// timeline on (a gap in the source), as the player's clock does.
constexpr int64_t kResyncMs = 200;

// Layouts that disagree with their channel count are read as the default
// layout for the count.
void sourceLayout(AVChannelLayout& out, const AVFrame& frame)
{
    av_channel_layout_uninit(&out);
    if (frame.ch_layout.order != AV_CHANNEL_ORDER_UNSPEC && av_channel_layout_check(&frame.ch_layout) &&
        av_channel_layout_copy(&out, &frame.ch_layout) == 0)
        return;
    av_channel_layout_default(&out, frame.ch_layout.nb_channels);
}

}  // namespace

RecorderAudioStaging::~RecorderAudioStaging()
{
    reset();
    av_channel_layout_uninit(&layout_);
}

void RecorderAudioStaging::reset()
{
    // The encoder's side (layout_, format_, rate_, frameSize_) survives a reset, but without a
    // FIFO the object takes no samples until the next configure.
    swr_free(&resampler_);
    if (fifo_)
        av_audio_fifo_free(fifo_);
    fifo_ = nullptr;
    converted_.reset();
    av_channel_layout_uninit(&inLayout_);
    inFormat_ = AV_SAMPLE_FMT_NONE;
    inRate_ = 0;
    headPts_ = INT64_MIN;
}

bool RecorderAudioStaging::configure(const AVCodecContext& encoder)
{
    reset();
    av_channel_layout_uninit(&layout_);
    if (av_channel_layout_copy(&layout_, &encoder.ch_layout) < 0)
        return false;
    format_ = encoder.sample_fmt;
    rate_ = encoder.sample_rate;
    // Encoders that take any frame size still want frames of a sensible length.
    frameSize_ = encoder.frame_size > 0 ? encoder.frame_size : 1024;
    // Four frames is only a starting size; the FIFO grows by itself when a write needs more room.
    fifo_ = av_audio_fifo_alloc(format_, layout_.nb_channels, frameSize_ * 4);
    return fifo_ != nullptr;
}

bool RecorderAudioStaging::follow(const AVFrame& frame)
{
    AVChannelLayout layout{};
    sourceLayout(layout, frame);
    const auto format = static_cast<AVSampleFormat>(frame.format);
    if (resampler_ && av_channel_layout_compare(&layout, &inLayout_) == 0 && format == inFormat_ &&
        frame.sample_rate == inRate_) {
        av_channel_layout_uninit(&layout);
        return true;
    }
    // Samples still inside the old resampler belong before the new input's.
    if (resampler_) {
        const int64_t pending = swr_get_delay(resampler_, rate_);
        if (pending > 0 && converted_) {
            // Null input makes the resampler give up what it holds. This has to happen before
            // swr_free, or the tail of the old input would be lost.
            const int got = swr_convert(resampler_, converted_->data, converted_->nb_samples, nullptr, 0);
            if (got > 0)
                write(converted_->data, got);
        }
    }
    swr_free(&resampler_);
    engineLog(2, "%s audio input %d channels %s %d Hz \n", kTag, layout.nb_channels, av_get_sample_fmt_name(format),
              frame.sample_rate);
    if (swr_alloc_set_opts2(&resampler_, &layout_, format_, rate_, &layout, format, frame.sample_rate, 0, nullptr) <
            0 ||
        swr_init(resampler_) < 0) {
        engineLog(4, "%s cannot convert audio of %d channels %s %d Hz \n", kTag, layout.nb_channels,
                  av_get_sample_fmt_name(format), frame.sample_rate);
        // With no resampler left, the next push tries to build one again, even for the same input.
        swr_free(&resampler_);
        av_channel_layout_uninit(&layout);
        return false;
    }
    av_channel_layout_uninit(&inLayout_);
    // The struct assignment hands over whatever the local layout owns, so the local is not
    // uninitialised on this path as it is on the others.
    inLayout_ = layout;
    inFormat_ = format;
    inRate_ = frame.sample_rate;
    return true;
}

bool RecorderAudioStaging::write(uint8_t** samples, int count)
{
    auto** planes = reinterpret_cast<void**>(samples);
    if (av_audio_fifo_write(fifo_, planes, count) < count) {
        engineLog(3, "%s cannot stage %d audio samples \n", kTag, count);
        return false;
    }
    return true;
}

bool RecorderAudioStaging::push(const AVFrame& frame, int64_t ptsMs)
{
    if (!fifo_ || frame.nb_samples <= 0 || frame.sample_rate <= 0 || frame.ch_layout.nb_channels <= 0)
        return false;
    if (!follow(frame))
        return false;

    // An upper bound that counts samples still held in the resampler, so the conversion below has
    // room for all of its output.
    const int capacity = swr_get_out_samples(resampler_, frame.nb_samples);
    if (capacity < 0)
        return false;
    // The scratch frame is replaced only when it is too small, so steady input allocates nothing
    // here.
    if (!converted_ || converted_->nb_samples < capacity) {
        converted_.reset(av_frame_alloc());
        if (!converted_)
            return false;
        converted_->format = format_;
        converted_->nb_samples = capacity;
        converted_->sample_rate = rate_;
        if (av_channel_layout_copy(&converted_->ch_layout, &layout_) < 0 ||
            av_frame_get_buffer(converted_.get(), 0) < 0) {
            converted_.reset();
            return false;
        }
    }

    const int64_t sourcePts = av_rescale(ptsMs, rate_, 1000);
    if (headPts_ == INT64_MIN) {
        headPts_ = sourcePts;
    } else {
        // Where the next sample would land: the first staged pts, plus what is staged, plus what
        // the resampler still holds. At 48000 Hz with the head at 4096 and 500 samples staged, the
        // end is 4596. A frame at 500 ms starts at 24000, a gap of 19404 against a limit of 9600,
        // so the head moves to 23500 and the end meets the frame.
        const int64_t stagedEnd = headPts_ + av_audio_fifo_size(fifo_) + swr_get_delay(resampler_, rate_);
        // Forward only: the output's timeline never runs backwards.
        if (sourcePts - stagedEnd > av_rescale(kResyncMs, rate_, 1000))
            headPts_ += sourcePts - stagedEnd;
    }

    const int converted = swr_convert(resampler_, converted_->data, converted_->nb_samples,
                                      const_cast<const uint8_t**>(frame.extended_data), frame.nb_samples);
    if (converted < 0) {
        engineLog(3, "%s cannot convert audio frame \n", kTag);
        return false;
    }
    // No output is still a success: the resampler has kept the samples for a later call.
    return converted == 0 || write(converted_->data, converted);
}

FramePtr RecorderAudioStaging::pull(bool drain)
{
    if (!fifo_)
        return nullptr;
    if (drain && resampler_ && converted_) {
        const int got = swr_convert(resampler_, converted_->data, converted_->nb_samples, nullptr, 0);
        if (got > 0)
            write(converted_->data, got);
    }
    const int staged = av_audio_fifo_size(fifo_);
    // With a frame size of 1024 and 2500 samples staged, draining gives 1024, 1024, 452 and then
    // null; without drain the last 452 stay for the next push.
    const int count = staged >= frameSize_ ? frameSize_ : drain ? staged : 0;
    if (count <= 0)
        return nullptr;

    FramePtr out(av_frame_alloc());
    if (!out)
        return nullptr;
    out->format = format_;
    out->nb_samples = count;
    out->sample_rate = rate_;
    if (av_channel_layout_copy(&out->ch_layout, &layout_) < 0 || av_frame_get_buffer(out.get(), 0) < 0)
        return nullptr;
    if (av_audio_fifo_read(fifo_, reinterpret_cast<void**>(out->data), count) < count)
        return nullptr;
    out->pts = headPts_;
    // Counting samples keeps consecutive frames joined exactly, whatever jitter the source times
    // have.
    headPts_ += count;
    return out;
}

}  // namespace vel
