// The recorder's hook on the video decoder's output.
#pragma once

struct AVFrame;

namespace vel {

class DecodedFrameRecorder {
public:
    virtual ~DecodedFrameRecorder() = default;
    virtual bool recording() const = 0;
    // Called on the decode thread; the frame is only borrowed for the call.
    virtual void queueVideoFrame(const AVFrame* frame) = 0;
};

}  // namespace vel
