// The player context: announced streams, PCM chunks and the message copies.
#include "recorded_player/player_context.h"

#include "foundation/engine_log.h"
#include "recorded_player/mediaplayer.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include <chrono>
#include <new>

namespace vel {
namespace {

// Holds what the engine announced and the decoded PCM, shared by the engine's events and the
// playback threads. An announced stream goes into one slot for its kind; readers get a copy with a
// counted ref, and releasing the slot drops the context's own ref. Streams and PCM have separate
// locks. The context lives inside a counted handle whose free function deletes it, and the
// destructor lets go of whatever is still held.
constexpr const char* kTag = "[MediaPlayer]";

// A demuxer context holding one stream whose parameters are a copy of the engine's.
AVFormatContext* makeDecoderInput(HlsHandle* stream)
{
    const AVCodecContext* codec = hls::streamCodec(stream);
    if (!codec)
        return nullptr;
    AVFormatContext* input = avformat_alloc_context();
    AVStream* copy = input ? avformat_new_stream(input, nullptr) : nullptr;
    // A null copy covers both a failed context and a failed stream; freeing a null context does
    // nothing.
    if (!copy || avcodec_parameters_from_context(copy->codecpar, codec) < 0) {
        avformat_free_context(input);
        return nullptr;
    }
    // Codec parameters carry no packet time base, so it is copied separately.
    copy->time_base = codec->pkt_timebase;
    return input;
}

void freePlayerContext(void* target)
{
    delete static_cast<PlayerContext*>(target);
    engineLog(2, "%s player_context_free \n", kTag);
}

}  // namespace

int64_t monotonicMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

PlayerContext::PlayerContext(mediaplayer* owner) : player(owner), messages_(&owner->callbackGate())
{
    // An empty ring is its own neighbour on both sides, which the loops over it test for.
    chunks.next = chunks.prev = &chunks;
}

PlayerContext::~PlayerContext()
{
    {
        std::lock_guard lock(pcmLock);
        dropChunksLocked();
    }
    // A stream announced while the threads were already leaving is still held here.
    releaseStream(false);
    releaseStream(true);
}

bool PlayerContext::announce(const hls::StreamInfo& info)
{
    const bool video = info.kind == 1;
    // Built before taking the lock. A null result does not refuse the stream: it is kept without a
    // decoder input.
    AVFormatContext* input = makeDecoderInput(info.stream);
    std::lock_guard lock(streamsLock_);
    AnnouncedStream& slot = video ? video_ : audio_;
    // The ops pointer marks the slot as taken and outlives releaseStream, so a second stream of
    // the same kind is refused even after the first was let go.
    if (slot.ops) {
        avformat_free_context(input);
        return false;
    }
    slot.ops = info.reader;
    slot.info = info;
    slot.decoderInput = input;
    return true;
}

bool PlayerContext::stream(bool video, AnnouncedStream& out)
{
    std::lock_guard lock(streamsLock_);
    const AnnouncedStream& slot = video ? video_ : audio_;
    if (!slot.ops || !slot.info.stream)
        return false;
    // Taken under the lock, so releaseStream cannot drop the context's ref first. The decoder
    // input in the copy has no count and is valid only until releaseStream.
    hls::addRef(slot.info.stream);
    out = slot;
    return true;
}

bool PlayerContext::hasStream(bool video)
{
    std::lock_guard lock(streamsLock_);
    // Stays true after releaseStream, when stream() already returns false.
    return (video ? video_ : audio_).ops != nullptr;
}

void PlayerContext::releaseStream(bool video)
{
    AnnouncedStream taken;
    {
        std::lock_guard lock(streamsLock_);
        AnnouncedStream& slot = video ? video_ : audio_;
        taken = slot;
        // Cleared under the lock, so a repeated call, such as the destructor's after a thread's
        // end, finds nothing to release twice.
        slot.info.stream = nullptr;
        slot.decoderInput = nullptr;
    }
    if (taken.ops && taken.info.stream)
        taken.ops->release(taken.info.stream);
    avformat_free_context(taken.decoderInput);
}

void PlayerContext::dropChunksLocked()
{
    while (chunks.next != &chunks) {
        MediaBuffer* chunk = chunks.next;
        chunk->prev->next = chunk->next;
        chunk->next->prev = chunk->prev;
        chunk->ops->free(chunk);
    }
}

void PlayerContext::setMessageTarget(VelMsgCallback callback, int64_t user)
{
    messages_.set(callback, player->handle(), user);
}

void PlayerContext::send(int64_t code, int64_t a1, int64_t a2)
{
    messages_.send(code, a1, a2);
}

void PlayerContext::endPlayback()
{
    // The exchange lets a single caller through when both threads reach the end together.
    if (endSent.exchange(true, std::memory_order_acq_rel))
        return;
    // A video that could not be decoded was told as the playback's failure; its
    // frozen last picture does not end normally, also after a seek.
    if (player->videoUndecodable())
        return;
    if (endedEarly.load(std::memory_order_acquire))
        send(VEL_MSG_RECORDED_ENDED_EARLY, 1, 0);
    else
        player->notify(VEL_MSG_END_OF_STREAM, 0, 0);
}

HlsHandle* makePlayerContextHandle(mediaplayer* player)
{
    auto* context = new (std::nothrow) PlayerContext(player);
    if (!context)
        return nullptr;
    HlsHandle* handle = hls::makeHandle(context, &freePlayerContext, 1);
    // Without a handle nothing else owns the context, so it is deleted here and the caller gets
    // null.
    if (!handle)
        delete context;
    return handle;
}

}  // namespace vel
