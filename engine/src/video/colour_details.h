// Tells a scaler how to read YUV values: matrix and range of the source.
#pragma once

#include "video/video_frame_sink.h"

struct SwsContext;

namespace vel {

// YUV to RGB: the source's matrix and range, full-range RGB out.
// YUV to YUV: the range is kept as it is (no expansion or compression).
bool applyColourDetails(SwsContext* scaler, const FrameColour& source, bool toRgb);

}  // namespace vel
