// Brings decoded pictures to the encoder's size and pixel format.
#pragma once

#include "recorder/frame_ptr.h"

extern "C" {
#include <libavutil/pixfmt.h>
}

struct SwsContext;

namespace vel {

class RecorderPictureScaler {
public:
    RecorderPictureScaler() = default;
    RecorderPictureScaler(const RecorderPictureScaler&) = delete;
    RecorderPictureScaler& operator=(const RecorderPictureScaler&) = delete;
    ~RecorderPictureScaler();

    // The source itself when it already has the size and format, else a scaled
    // picture owned by the scaler (valid until the next call); null when the
    // source cannot be converted.
    AVFrame* fit(AVFrame* source, int width, int height, AVPixelFormat format);
    void reset();

private:
    SwsContext* scaler_ = nullptr;
    FramePtr scaled_;
    int sourceWidth_ = 0;
    int sourceHeight_ = 0;
    int sourceFormat_ = AV_PIX_FMT_NONE;
};

}  // namespace vel
