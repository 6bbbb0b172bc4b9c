// Converts frames of the frame queue (packed I420 blocks, BGRA, RGBA) to tightly packed RGBA.
#pragma once

#include "video/aligned_buffer.h"
#include "video/video_frame_sink.h"

#include <cstdint>

struct SwsContext;

namespace vel {

class RgbaConverter {
public:
    RgbaConverter() = default;
    RgbaConverter(const RgbaConverter&) = delete;
    RgbaConverter& operator=(const RgbaConverter&) = delete;
    ~RgbaConverter();

    // `frame` is a queued frame (its pixels in plane 0); `rgba` receives
    // width x height x 4 bytes, rows without padding. False for a kind without
    // a known layout or a failed conversion.
    bool convert(const VelVideoFrame& frame, const FrameColour& colour, AlignedBuffer& rgba);

private:
    SwsContext* scaler_ = nullptr;
    int32_t sourceFormat_ = -1;
    int32_t width_ = 0;
    int32_t height_ = 0;
    FrameColour appliedColour_{};
    bool colourApplied_ = false;
};

}  // namespace vel
