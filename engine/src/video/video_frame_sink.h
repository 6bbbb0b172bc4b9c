// Where decoded pictures go: the frame record plus how its YUV values are to be read.
#pragma once

#include "velplayer_api.h"

#include <cstdint>

namespace vel {

// Colour description of a picture, carried from the decoder to the RGBA
// conversion so that limited-range video keeps its contrast.
struct FrameColour {
    bool fullRange = false;
    int32_t matrix = 2;  // FFmpeg's AVColorSpace; 2 = unspecified
};

class VideoFrameSink {
public:
    virtual ~VideoFrameSink() = default;
    // The planes belong to the caller and are valid only during the call.
    virtual bool onDecodedFrame(const VelVideoFrame& frame, const FrameColour& colour) = 0;
    // After each decode call, on the decoding thread with no decoder lock held:
    // what the frames of that call have to tell the host goes out here.
    virtual void onDecodeFinished() {}
};

}  // namespace vel
