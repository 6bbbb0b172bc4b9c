// The recorder's hook on the decoders' output: the decoders hand it every
// decoded frame while it records.
#pragma once

struct AVFrame;

namespace vel {

class DecodedFrameRecorder {
public:
    virtual ~DecodedFrameRecorder() = default;
    virtual bool recording() const = 0;
    // Called on the decode threads with the frame's pts in ms; the frame is only
    // borrowed for the call.
    virtual void queueVideoFrame(const AVFrame* frame) = 0;
    virtual void queueAudioFrame(const AVFrame* frame) = 0;
};

}  // namespace vel
