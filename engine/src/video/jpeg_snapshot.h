// Writes one queued I420 frame as a one-frame JPEG file.
#pragma once

#include "video/video_frame_sink.h"

namespace vel {

// 0 when written, -1 otherwise (wrong kind, no pixels, any FFmpeg step failing).
int writeJpegSnapshot(const VelVideoFrame& frame, const FrameColour& colour, const char* path);

}  // namespace vel
