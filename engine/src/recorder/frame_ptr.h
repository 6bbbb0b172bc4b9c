// An owned FFmpeg frame.
#pragma once

#include <memory>

extern "C" {
#include <libavutil/frame.h>
}

namespace vel {

struct AVFrameDeleter {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
using FramePtr = std::unique_ptr<AVFrame, AVFrameDeleter>;

}  // namespace vel
