// Parts of an input that fail once.
#include "ffmpeg/part_input.h"

#include <new>

extern "C" {
#include <libavutil/error.h>
#include <libavutil/mem.h>
}

namespace vel::ffx {
namespace {

constexpr int kBufferSize = 32 * 1024;

struct Part {
    AVIOContext* inner;
    int error = 0;
};

int readPart(void* opaque, uint8_t* buffer, int size)
{
    auto* part = static_cast<Part*>(opaque);
    if (part->error < 0)
        return part->error;
    const int got = avio_read_partial(part->inner, buffer, size);
    // End of file and an interruption are not kept, so a later read asks inner again; any other
    // error is repeated without touching inner.
    if (got < 0 && got != AVERROR_EOF && got != AVERROR_EXIT)
        part->error = got;
    return got;
}

// Leaves a kept error in place: reads after a seek still fail.
int64_t seekPart(void* opaque, int64_t offset, int whence)
{
    auto* part = static_cast<Part*>(opaque);
    if (whence & AVSEEK_SIZE)
        return avio_size(part->inner);
    return avio_seek(part->inner, offset, whence & ~AVSEEK_FORCE);
}

}  // namespace

AVIOContext* wrapPart(AVIOContext* inner)
{
    auto* buffer = static_cast<unsigned char*>(av_malloc(kBufferSize));
    auto* part = new (std::nothrow) Part{inner};
    AVIOContext* outer =
        buffer && part ? avio_alloc_context(buffer, kBufferSize, 0, part, &readPart, nullptr, &seekPart) : nullptr;
    if (!outer) {
        av_free(buffer);
        delete part;
        return nullptr;
    }
    // avio_alloc_context marks a context with a seek callback as seekable, so inner's own answer
    // replaces that.
    outer->seekable = inner->seekable;
    return outer;
}

bool isPart(const AVIOContext* pb)
{
    return pb && pb->read_packet == &readPart;
}

AVIOContext* unwrapPart(AVIOContext* part)
{
    auto* state = static_cast<Part*>(part->opaque);
    AVIOContext* inner = state->inner;
    delete state;
    // Freed through the context because FFmpeg may have replaced the buffer allocated in wrapPart,
    // and avio_context_free does not release it.
    av_freep(&part->buffer);
    avio_context_free(&part);
    return inner;
}

}  // namespace vel::ffx
