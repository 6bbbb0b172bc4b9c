// A private copy of the input's audio stream description for the audio decoder.
// The decoder reads the description on the audio thread while the reader's
// thread keeps demuxing (and may update the live stream's parameters), so it
// gets a copy that only the reader replaces, after unlinking it.
#pragma once

extern "C" {
#include <libavformat/avformat.h>
}

namespace vel {

class AudioStreamCopy {
public:
    AudioStreamCopy() = default;
    ~AudioStreamCopy();
    AudioStreamCopy(const AudioStreamCopy&) = delete;
    AudioStreamCopy& operator=(const AudioStreamCopy&) = delete;

    // A context with one stream carrying a copy of `stream`; null when it cannot be made.
    AVFormatContext* make(const AVStream* stream);
    AVFormatContext* context() const { return context_; }
    void clear();

private:
    AVFormatContext* context_ = nullptr;
};

}  // namespace vel
