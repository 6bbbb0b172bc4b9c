// The audio stream copy handed to the audio decoder.
#include "live/audio_stream_copy.h"

namespace vel {

// Holds one format context with a single stream, a deep copy of the input's codec parameters plus
// its time base; make frees the previous context first, which ends pointers from earlier calls.
AudioStreamCopy::~AudioStreamCopy()
{
    clear();
}

void AudioStreamCopy::clear()
{
    avformat_free_context(context_);
    context_ = nullptr;
}

AVFormatContext* AudioStreamCopy::make(const AVStream* stream)
{
    clear();
    context_ = avformat_alloc_context();
    if (!context_)
        return nullptr;
    AVStream* copy = avformat_new_stream(context_, nullptr);
    if (!copy || avcodec_parameters_copy(copy->codecpar, stream->codecpar) < 0) {
        clear();
        return nullptr;
    }
    copy->time_base = stream->time_base;
    return context_;
}

}  // namespace vel
