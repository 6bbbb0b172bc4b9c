// The recorded-stream engine reading through a shared source instead of its own input.
#include "recorded/hls_engine.h"

#include "foundation/engine_log.h"
#include "shared/shared_source.h"

namespace vel::hls {
namespace {

constexpr const char* kTag = "SharedSource";

}  // namespace

int openThroughSource(Context* ctx, HlsHandle* handle, const AVDictionary* options)
{
    if (!ctx->sharedMaster)
        return ctx->shared->opened() ? 0 : -1;
    // The source's input is opened as the master's own would be (segments one at
    // a time, referer, headers), with the keys other sinks gave laid over it.
    return ctx->shared->open(ctx->sharedStreamId, options, engineInterrupt(handle), ctx->attempt.limitMs());
}

int probeThroughSource(Context* ctx, HlsHandle* handle)
{
    if (ctx->sharedMaster && ctx->shared->probe(engineInterrupt(handle)) < 0) {
        engineLog(4, "%s probe file can not get ctx \n", kTag);
        return -1;
    }
    if (!ctx->shared->opened()) {
        engineLog(4, "%s probe file can not get ctx \n", kTag);
        return -1;
    }
    if (ctx->shared->copyStreams(ctx->input, ctx->sharedStreamId, ctx->sharedMaster) < 0) {
        engineLog(4, "%s new stream failed \n", kTag);
        return -1;
    }
    return 0;
}

int readThroughSource(Context* ctx, AVPacket* packet)
{
    for (;;) {
        const int result = ctx->shared->take(ctx->sharedStreamId, packet);
        if (result < 0)
            return result;
        const int local = packet->stream_index == ctx->sharedStreamId ? ctx->localVideoIndex : ctx->localAudioIndex;
        if (local >= 0 && static_cast<unsigned>(local) < ctx->input->nb_streams) {
            packet->stream_index = local;
            return 0;
        }
        // A stream this engine did not take (audio without an audio queue).
        av_packet_unref(packet);
    }
}

int seekThroughSource(Context* ctx, int64_t targetMs)
{
    if (ctx->sharedMaster)
        ctx->shared->requestSeek(targetMs);
    const bool done = ctx->shared->waitSeek(
        [ctx] { return ctx->state.load(std::memory_order_acquire) == kAborting; });
    return done ? 0 : -1;
}

}  // namespace vel::hls
