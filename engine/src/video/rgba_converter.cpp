// RGBA conversion with the source's colour range and matrix.
#include "video/rgba_converter.h"

#include "foundation/engine_log.h"
#include "video/colour_details.h"
#include "video/i420_layout.h"

#include <cstring>

extern "C" {
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

namespace vel {

RgbaConverter::~RgbaConverter()
{
    sws_freeContext(scaler_);
}

bool RgbaConverter::convert(const VelVideoFrame& frame, const FrameColour& colour, AlignedBuffer& rgba)
{
    const int32_t width = frame.width;
    const int32_t height = frame.height;
    if (width <= 0 || height <= 0 || !frame.planes[0])
        return false;
    const auto rowBytes = static_cast<size_t>(width) * 4;
    rgba.resize(rowBytes * static_cast<size_t>(height));
    if (!rgba.data())
        return false;

    if (frame.kind == VEL_FRAME_RGBA) {
        std::memcpy(rgba.data(), frame.planes[0], rgba.size());
        return true;
    }
    AVPixelFormat format;
    const uint8_t* source[4] = {};
    int sourceStride[4] = {};
    if (frame.kind == VEL_FRAME_YUV420) {
        const I420Layout layout = i420Layout(width, height);
        format = AV_PIX_FMT_YUV420P;
        source[0] = frame.planes[0];
        source[1] = frame.planes[0] + layout.uOffset;
        source[2] = frame.planes[0] + layout.vOffset;
        sourceStride[0] = width;
        sourceStride[1] = sourceStride[2] = layout.chromaWidth;
    } else if (frame.kind == VEL_FRAME_BGRA) {
        format = AV_PIX_FMT_BGRA;
        source[0] = frame.planes[0];
        sourceStride[0] = width * 4;
    } else {
        return false;
    }

    // The scaler is kept while size and format stay. sws_getCachedContext is no
    // use here: it rebuilds a context whose range was changed afterwards, and
    // may hand the rebuilt one back at the old address.
    if (!scaler_ || width != width_ || height != height_ || format != sourceFormat_) {
        sws_freeContext(scaler_);
        // Bicubic like ffmpeg's own conversions: sizes where swscale has no
        // direct path (odd widths) then look the same as in other players.
        scaler_ = sws_getContext(width, height, format, width, height, AV_PIX_FMT_RGBA, SWS_BICUBIC, nullptr, nullptr,
                                 nullptr);
        if (!scaler_) {
            engineLog(4, "%s cannot make the RGBA scaler for %dx%d\n", "sdl video", width, height);
            return false;
        }
        width_ = width;
        height_ = height;
        sourceFormat_ = format;
        colourApplied_ = false;
    }
    if (format == AV_PIX_FMT_YUV420P &&
        (!colourApplied_ || colour.fullRange != appliedColour_.fullRange || colour.matrix != appliedColour_.matrix)) {
        applyColourDetails(scaler_, colour, true);
        appliedColour_ = colour;
        colourApplied_ = true;
    }
    uint8_t* destination[4] = {rgba.data(), nullptr, nullptr, nullptr};
    const int destinationStride[4] = {width * 4, 0, 0, 0};
    return sws_scale(scaler_, source, sourceStride, 0, height, destination, destinationStride) == height;
}

}  // namespace vel
