// The player's side of the stream queues (reads, position, buffering starts and
// the end) and the control operations: seek requests, cache stop and cached amount.
#include "recorded/hls_engine.h"

#include "foundation/engine_log.h"

#include <algorithm>
#include <cstdlib>

namespace vel::hls {
namespace {

// Hands queued packets of a recorded stream to the player and answers the control calls that steer
// the reading. A read moves the oldest packet to the caller's list, measures what is left in the
// queue, moves the playback position, and decides whether buffering starts or the end is reached.
// Packets are guarded by their queue's lock, while position, cached amounts, end flags and the
// pending seek are guarded by positionLock; where both are held, the queue's lock comes first.
// Events are sent after both are released. A seek is only noted here, through pendingSeek and
// seekRequested.
constexpr const char* kTag = "[MediaPlayer]";

// Moves the oldest packet to the end of `out`; null when the queue is empty.
MediaBuffer* takeOldest(StreamQueue* queue, MediaBuffer* out)
{
    // The list is a ring around a head that holds no packet, so a head pointing at itself means
    // empty.
    if (queue->packets.next == &queue->packets)
        return nullptr;
    MediaBuffer* buffer = queue->packets.next;
    buffer->prev->next = buffer->next;
    buffer->next->prev = buffer->prev;
    // `out` is the head of such a ring too and must be linked to itself or to packets beforehand.
    // Linking in front of the head appends at the tail, and the node itself moves, with no copy
    // made.
    buffer->prev = out->prev;
    buffer->next = out;
    out->prev->next = buffer;
    out->prev = buffer;
    return buffer;
}

// Last time stamp minus first, with the queue's lock held. Packets from 1000 to 4000 give 3000, a
// single packet gives 0, and the result is negative when time stamps run backwards.
int64_t queueSpan(StreamQueue* queue)
{
    if (queue->packets.next == &queue->packets)
        return 0;
    return packetOf(queue->packets.prev)->pts - packetOf(queue->packets.next)->pts;
}

// With onlyForward a lower time stamp is ignored: video stamps of 0, 120, 40, 80 leave the
// position at 120. Audio passes false, so the position follows it backwards as well.
void movePosition(Context* ctx, int64_t pts, bool onlyForward)
{
    BufferingInfo& record = ctx->buffering;
    if (onlyForward && pts < record.positionMs)
        return;
    record.positionMs = std::max<int64_t>(0, pts);
    // Position equal to duration is the mark of a finished stream, which requestSeek tests, so
    // ordinary packets stop one short of it: 60020 in a 60000 ms stream becomes 59999.
    if (record.durationMs > 0 && record.positionMs >= record.durationMs)
        record.positionMs = record.durationMs - 1;
}

// The smaller amount counts, since playback stalls on whichever stream runs dry first, unless both
// are known and lie more than 15 s apart. Audio 2000 with video 10000 gives 2000; audio 2000 with
// video 20000 gives 20000.
void recomputeBuffered(Context* ctx)
{
    BufferingInfo& record = ctx->buffering;
    record.bufferedMs = std::min(ctx->audioCached, ctx->videoCached);
    if (ctx->audioCached != -1 && ctx->videoCached != -1 && ctx->audioCached != kNoAudioCached &&
        std::llabs(ctx->audioCached - ctx->videoCached) > 15000)
        record.bufferedMs = std::max(ctx->audioCached, ctx->videoCached);
}

// Starts buffering when nothing playable is left before the input's end; under the position lock.
bool startBuffering(Context* ctx, const char* kind)
{
    BufferingInfo& record = ctx->buffering;
    if (record.bufferedMs != 0 || ctx->downloadComplete)
        return false;
    record.buffering = 1;
    // The first buffering after a seek has its own target, because requestSeek sets firstBuffering
    // again; later ones use bufferingMax.
    record.targetMs = ctx->firstBuffering ? ctx->bufferingFirst : ctx->bufferingMax;
    ctx->firstBuffering = false;
    engineLog(2, "%s %s set buffering time %d\n", kTag, kind, static_cast<int>(record.targetMs));
    return true;
}

// The input ended more than 5 s before a duration that can be believed: an
// unknown one, or one made of absurd segment lengths, does not tell.
bool endedBeforeDuration(const Context* ctx, const BufferingInfo& record)
{
    // With a duration of 60000, stopping at 54000 leaves 6000 and counts as early, while stopping
    // at 56000 leaves 4000 and does not.
    return record.durationMs > 0 && !ctx->extras.durationsClamped() && record.durationMs - record.positionMs > 5000;
}

// Event 5 once per end; shared with the read loop through the same mark.
bool takeEndReport(Context* ctx)
{
    // The caller holds positionLock, which makes the test and the set one step.
    if (ctx->endReported)
        return false;
    ctx->endReported = true;
    return true;
}

// Returns 1 with a packet moved to `out`, 0 when the queue is empty but the input may bring more,
// and -1 at the end. Taking the last packet still returns 1; the read after it returns -1.
int readVideo(Context* ctx, StreamQueue* queue, bool isMaster, MediaBuffer* out)
{
    bool sendBuffering = false;
    bool sendEnd = false;
    int result = 0;
    {
        std::lock_guard queueLock(queue->lock);
        MediaBuffer* moved = takeOldest(queue, out);
        std::lock_guard lock(ctx->positionLock);
        const bool seekPending = ctx->pendingSeek >= 0;
        if (moved) {
            result = 1;
            // Audio leads the position while it plays, so video moves it only as master or once
            // audio has ended. During a pending seek, packets from the old place must not move it.
            if ((isMaster || ctx->audioEnded) && !seekPending)
                movePosition(ctx, packetOf(moved)->pts, true);
        }
        const bool empty = queue->packets.next == &queue->packets;
        if (empty) {
            queue->cachedMs = 0;
            if (!moved && ctx->downloadComplete)
                result = -1;
        } else {
            // Reordered time stamps can make the span negative; the cached amount may not be.
            queue->cachedMs = std::llabs(queueSpan(queue));
        }
        // -1 keeps video out of the cached amounts, and a read must not turn it into a real value.
        if (ctx->videoCached != -1) {
            ctx->videoCached = queue->cachedMs;
            recomputeBuffered(ctx);
        }
        BufferingInfo& record = ctx->buffering;
        if (isMaster) {
            if (ctx->downloadComplete && empty) {
                // Compared before the assignment below, so the event goes out when the end is
                // first reached and not on later reads that find the position already there.
                sendBuffering = record.positionMs != record.durationMs;
                record.positionMs = record.durationMs;
            } else {
                sendBuffering = startBuffering(ctx, "video");
            }
        }
        if (ctx->downloadComplete && empty && ctx->audioEnded && endedBeforeDuration(ctx, record)) {
            engineLog(3, "%s stream_read_video return error \n", kTag);
            sendEnd = takeEndReport(ctx);
        }
        if (result == -1) {
            if (!queue->loggedEnd)
                engineLog(2, "%s video end \n", kTag);
            queue->loggedEnd = true;
            ctx->videoEnded = true;
        }
    }
    if (sendEnd)
        emit(ctx, kEventEndedEarly, nullptr);
    if (sendBuffering)
        emitBuffering(ctx);
    return result;
}

// Returns the packet's size, 0 or -1 in the same sense as readVideo. A wantedMs below 1 takes no
// packet but still refreshes the cached amount and the end state.
int readAudio(Context* ctx, StreamQueue* queue, bool isMaster, int64_t wantedMs, MediaBuffer* out)
{
    bool sendBuffering = false;
    bool sendEnd = false;
    int result = 0;
    {
        std::lock_guard queueLock(queue->lock);
        MediaBuffer* moved = wantedMs >= 1 ? takeOldest(queue, out) : nullptr;
        std::lock_guard lock(ctx->positionLock);
        const bool seekPending = ctx->pendingSeek >= 0;
        if (moved) {
            // At least 1, so that a packet of size 0 is not mistaken for an empty queue.
            result = std::max(1, packetOf(moved)->size);
            if (isMaster && !seekPending)
                movePosition(ctx, packetOf(moved)->pts, false);
        }
        const bool empty = queue->packets.next == &queue->packets;
        if (empty) {
            queue->cachedMs = 0;
            if (!moved && ctx->downloadComplete)
                result = -1;
        } else {
            const int64_t span = queueSpan(queue);
            // After a jump back, say first 90000 and last 1000, the span of -89000 says nothing
            // about the real amount, so a flat 5000 stands in and the queue does not look empty.
            queue->cachedMs = span < 0 ? 5000 : span;
        }
        ctx->audioCached = queue->cachedMs;
        recomputeBuffered(ctx);
        BufferingInfo& record = ctx->buffering;
        if (isMaster) {
            if (ctx->downloadComplete && empty) {
                if (endedBeforeDuration(ctx, record) && ctx->videoEnded) {
                    engineLog(3, "%s stream_read_audio return error \n", kTag);
                    sendEnd = takeEndReport(ctx);
                }
                sendBuffering = true;
            } else {
                sendBuffering = startBuffering(ctx, "audio");
            }
        }
        if (result == -1) {
            if (!queue->loggedEnd)
                engineLog(2, "%s audio end \n", kTag);
            queue->loggedEnd = true;
            ctx->audioEnded = true;
        } else if (result > 0 && ctx->audioEnded) {
            // Sound arriving after the end, as after a seek, takes the end back; otherwise
            // readVideo would go on moving the position in audio's place.
            engineLog(2, "%s audio end flag reset \n", kTag);
            ctx->audioEnded = false;
            queue->loggedEnd = false;
        }
    }
    if (sendEnd)
        emit(ctx, kEventEndedEarly, nullptr);
    if (sendBuffering)
        emitBuffering(ctx);
    return result;
}

}  // namespace

const StreamReaderOps kStreamReaderOps{&streamRead, &streamRelease};

// Both the stream and its engine are held in use for the whole read; if either is already closed
// the result is -1. A return of 0 means nothing for now, and the caller may ask again.
int streamRead(HlsHandle* stream, int64_t wantedMs, MediaBuffer* out)
{
    HandleUser streamUser(stream);
    if (!streamUser)
        return -1;
    auto* queue = streamUser.get<StreamQueue>();
    HandleUser engineUser(queue->engine);
    if (!engineUser)
        return -1;
    auto* ctx = engineUser.get<Context>();
    bool isMaster;
    {
        std::lock_guard lock(ctx->streamsLock);
        isMaster = queue == ctx->master;
    }
    bool buffering;
    bool audioCachedZero;
    {
        std::lock_guard lock(ctx->positionLock);
        buffering = ctx->buffering.buffering == 1;
        audioCachedZero = ctx->audioCached == 0;
    }
    int result = 0;
    if (queue->audio) {
        // Buffering holds audio back completely, but video only while no audio is cached.
        if (buffering)
            return 0;
        result = readAudio(ctx, queue, isMaster, wantedMs, out);
    } else {
        if (buffering && audioCachedZero)
            return 0;
        result = readVideo(ctx, queue, isMaster, out);
    }
    if (result == -1) {
        std::lock_guard lock(ctx->positionLock);
        // The end belongs to the old place once a seek is waiting, so it is reported as nothing
        // for now. The check follows the read because the seek can arrive during it.
        if (ctx->pendingSeek >= 0)
            return 0;
    }
    return result;
}

void streamRelease(HlsHandle* stream)
{
    if (stream)
        dropRef(stream);
}

// The handle's use ends on return, so the pointer is good only while the caller keeps the stream
// alive.
const AVCodecContext* streamCodec(HlsHandle* stream)
{
    HandleUser user(stream);
    return user ? user.get<StreamQueue>()->codec : nullptr;
}

int requestSeek(Context* ctx, int64_t positionMs, int32_t accurate)
{
    std::lock_guard lock(ctx->positionLock);
    BufferingInfo& record = ctx->buffering;
    // Without a known duration (0 or -1) there is no range to check the target against, so the
    // seek is refused.
    if (positionMs < 0 || record.durationMs == 0 || record.durationMs == -1 || positionMs > record.durationMs)
        return -1;
    if (ctx->readStopped) {
        engineLog(3, "%s seek to %lld refused: the input stopped \n", kTag, static_cast<long long>(positionMs));
        return -1;
    }
    if (positionMs == record.durationMs) {
        engineLog(2, "%s hls_seek pos (%lld) >= total duration(%lld),fix it \n", kTag,
                  static_cast<long long>(positionMs), static_cast<long long>(record.durationMs));
        // A seek to the very end would leave nothing to play: 60000 of 60000 becomes 59000.
        positionMs = record.durationMs - 1000;
    }
    if (record.positionMs == record.durationMs) {
        engineLog(2, "%s seekto current pos.num == pos.den \n", kTag);
        // Playback had reached the end; with this still set, empty queues would go on reading as
        // ended instead of waiting for new packets.
        ctx->downloadComplete = false;
    }
    engineLog(2, "%s seek in net pos = %lld \n", kTag, static_cast<long long>(positionMs));
    ctx->pendingSeek = positionMs;
    ctx->firstBuffering = true;
    ctx->accurateSeek = accurate != 0;
    ctx->firstKeyPts = -1;
    // Stored last with release order, so a thread that sees the flag through an acquire load also
    // sees the fields set above.
    ctx->seekRequested.store(true, std::memory_order_release);
    return 0;
}

// Takes the larger of the two amounts, unlike recomputeBuffered; unknown or absent audio counts as
// 0.
int64_t cacheDuration(Context* ctx)
{
    std::lock_guard lock(ctx->positionLock);
    int64_t value = ctx->audioCached == -1 ? 0 : ctx->audioCached;
    if (value == kNoAudioCached)
        value = 0;
    if (ctx->videoCached != -1)
        value = std::max(value, ctx->videoCached);
    const BufferingInfo& record = ctx->buffering;
    // Once all is downloaded, an amount reaching within 500 ms of the end is rounded to it:
    // position 57000 plus 2600 in 60000 gives 3000.
    if (ctx->downloadComplete && record.durationMs != -1 && record.durationMs < record.positionMs + value + 500)
        value = record.durationMs - record.positionMs;
    return value;
}

int stopCache(Context* ctx, int64_t* positionOut, int32_t force)
{
    if (!ctx->streamsOpen.load(std::memory_order_acquire)) {
        engineLog(3, "%s hls_stop_cache ret as stream not opened \n", kTag);
        return -1;
    }
    StreamQueue* video;
    StreamQueue* audio = nullptr;
    {
        std::lock_guard lock(ctx->streamsLock);
        video = ctx->video;
        for (StreamQueue* queue : ctx->streams) {
            if (queue->audio)
                audio = queue;
        }
    }
    int64_t position = -1;
    if (video) {
        std::lock_guard lock(video->lock);
        // Searched from the newest packet back, since decoding can resume only at a key picture.
        for (MediaBuffer* buffer = video->packets.prev; buffer != &video->packets; buffer = buffer->prev) {
            if (packetOf(buffer)->key) {
                position = packetOf(buffer)->pts;
                break;
            }
        }
    } else if (audio) {
        std::lock_guard lock(audio->lock);
        if (audio->packets.prev != &audio->packets)
            position = packetOf(audio->packets.prev)->pts;
    }
    engineLog(2, "%s stop cache find video best pos = %lld \n", kTag, static_cast<long long>(position));
    // Without force, a missing position leaves the state untouched. With force the cache stops all
    // the same and the caller receives -1 as position.
    if (position == -1 && force == 0) {
        engineLog(2, "%s stop cache not find a pos \n", kTag);
        if (positionOut)
            *positionOut = -1;
        return -1;
    }
    int32_t running = kRunning;
    // Changes the state only from running, so an abort under way is not overwritten; the call
    // returns 0 either way.
    ctx->state.compare_exchange_strong(running, kCacheStopped, std::memory_order_acq_rel);
    if (positionOut)
        *positionOut = position;
    return 0;
}

}  // namespace vel::hls
