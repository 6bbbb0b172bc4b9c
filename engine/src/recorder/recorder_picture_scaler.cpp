/*
 * Converts pictures with one cached swscale context and one reused output frame, rebuilding both
 * when the source's or target's size or format changes. A source that already fits is passed
 * through without touching the cache.
 */
#include "recorder/recorder_picture_scaler.h"

#include "foundation/engine_log.h"

extern "C" {
#include <libswscale/swscale.h>
}

namespace vel {

RecorderPictureScaler::~RecorderPictureScaler()
{
    reset();
}

void RecorderPictureScaler::reset()
{
    sws_freeContext(scaler_);
    scaler_ = nullptr;
    scaled_.reset();
    sourceWidth_ = sourceHeight_ = 0;
    sourceFormat_ = AV_PIX_FMT_NONE;
}

AVFrame* RecorderPictureScaler::fit(AVFrame* source, int width, int height, AVPixelFormat format)
{
    // The caller gets its own frame back here, so whatever it then sets on the result is set on
    // the source too.
    if (source->width == width && source->height == height && source->format == format)
        return source;
    if (source->width <= 0 || source->height <= 0 || source->format < 0)
        return nullptr;
    const bool sameOutput = scaled_ && scaled_->width == width && scaled_->height == height && scaled_->format == format;
    if (!scaler_ || !sameOutput || source->width != sourceWidth_ || source->height != sourceHeight_ ||
        source->format != sourceFormat_) {
        // The context and the picture are tied to the old sizes. Clearing the remembered source as
        // well means a failed rebuild leaves nothing that a later call could match.
        reset();
        scaler_ = sws_getContext(source->width, source->height, static_cast<AVPixelFormat>(source->format), width,
                                 height, format, SWS_BILINEAR, nullptr, nullptr, nullptr);
        scaled_.reset(av_frame_alloc());
        if (!scaler_ || !scaled_) {
            engineLog(3, "%s cannot scale %dx%d pictures \n", "VelRecorder", source->width, source->height);
            reset();
            return nullptr;
        }
        scaled_->width = width;
        scaled_->height = height;
        scaled_->format = format;
        if (av_frame_get_buffer(scaled_.get(), 32) < 0) {
            reset();
            return nullptr;
        }
        sourceWidth_ = source->width;
        sourceHeight_ = source->height;
        sourceFormat_ = source->format;
    }
    // The encoder may still hold the previous picture.
    if (av_frame_make_writable(scaled_.get()) < 0)
        return nullptr;
    // The result is the number of rows written, so zero counts as a failure too.
    if (sws_scale(scaler_, source->data, source->linesize, 0, source->height, scaled_->data, scaled_->linesize) <= 0)
        return nullptr;
    // Carries over times and other properties, but not the size or format, which stay those of the
    // target.
    av_frame_copy_props(scaled_.get(), source);
    return scaled_.get();
}

}  // namespace vel
