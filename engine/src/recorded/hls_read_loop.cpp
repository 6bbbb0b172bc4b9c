// The read loop: packets from the input into the stream queues, with the read
// limit, buffering, seeks and the end of the input.
#include "recorded/hls_engine.h"

#include "ffmpeg/hls_segment_timeline.h"
#include "foundation/engine_log.h"
#include "port/tick_clock.h"
#include "video/annexb_codec_probe.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>

namespace vel::hls {
namespace {

constexpr const char* kTag = "[MediaPlayer]";
// AV_TIME_BASE_Q is a C compound literal.
constexpr AVRational kMicroseconds{1, AV_TIME_BASE};
constexpr int kMaxHevcNal = 5 * 1024 * 1024;

MediaBuffer* clonePacket(MediaBuffer* buffer);
void freePacket(MediaBuffer* buffer);
const MediaBufferOps kPacketOps{&clonePacket, &freePacket};

PacketDescription* descriptionOf(const MediaBuffer* buffer)
{
    return reinterpret_cast<PacketDescription*>(buffer->start);
}

MediaBuffer* clonePacket(MediaBuffer* buffer)
{
    PacketDescription* description = descriptionOf(buffer);
    MediaBuffer* clone = description->replacedOps->clone(buffer);
    if (!clone)
        return nullptr;
    description->useCount.fetch_add(1, std::memory_order_acq_rel);
    clone->ops = &kPacketOps;
    return clone;
}

void freePacket(MediaBuffer* buffer)
{
    PacketDescription* description = descriptionOf(buffer);
    const MediaBufferOps* replaced = description->replacedOps;
    if (description->useCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        av_packet_free(&description->av);
    replaced->free(buffer);
}

MediaBuffer* makePacket()
{
    MediaBuffer* buffer = do_mbuf_alloc_2(sizeof(PacketDescription), "hls_read_loop", __LINE__);
    if (!buffer)
        return nullptr;
    auto* description = new (buffer->start) PacketDescription{};
    description->useCount.store(1, std::memory_order_release);
    description->av = av_packet_alloc();
    description->replacedOps = buffer->ops;
    buffer->ops = &kPacketOps;
    if (!description->av) {
        freePacket(buffer);
        return nullptr;
    }
    return buffer;
}

bool startsWithStartCode(const uint8_t* data, int size)
{
    return (size >= 4 && data[0] == 0 && data[1] == 0 && data[2] == 0 && data[3] == 1) ||
           (size >= 3 && data[0] == 0 && data[1] == 0 && data[2] == 1);
}

bool validHevcLengths(const uint8_t* data, int size)
{
    int offset = 0;
    while (offset + 4 <= size) {
        const uint32_t length = (uint32_t{data[offset]} << 24) | (uint32_t{data[offset + 1]} << 16) |
                                (uint32_t{data[offset + 2]} << 8) | uint32_t{data[offset + 3]};
        if (length > static_cast<uint32_t>(kMaxHevcNal))
            return false;
        offset += 4 + static_cast<int>(length);
    }
    return true;
}

// Read errors in a row after which the input cannot be read further from where it is.
constexpr int kErrorsInARow = 11;

struct LoopState {
    int errorCount = 0;
    // When the first read of the current run of failures began.
    uint32_t failingSince = 0;
    bool reflost = false;
    // The last seek left it to us to find the video's key: sound waits for it too.
    bool audioWaitsForKey = false;
    // The first time stamp the input gave, on its own clock; where an HLS
    // demuxer counts its playlist's time from.
    int64_t firstDtsUs = AV_NOPTS_VALUE;
    // The input failed kErrorsInARow reads in a row: its readable part has ended
    // and it is not read again until a seek.
    bool unreadable = false;
};

// Counts a failed read that began at `readStarted`; true once the failures in a
// row show the input cannot be read further: kErrorsInARow of them, or reads
// that failed for as long as a read may wait without data (a body that stopped
// arriving is given up once, wherever it stopped, however the failing read
// reconnected).
bool inputEnds(LoopState& loop, uint32_t readStarted)
{
    if (loop.errorCount++ == 0)
        loop.failingSince = readStarted;
    return loop.errorCount >= kErrorsInARow ||
           tickDiff(loop.failingSince, tickMs()) >= static_cast<int32_t>(ffx::idleLimitMs());
}

StreamQueue* queueFor(Context* ctx, int index)
{
    std::lock_guard lock(ctx->streamsLock);
    for (StreamQueue* queue : ctx->streams) {
        if (queue->streamIndex == index)
            return queue;
    }
    return nullptr;
}

// A picture that carries the other of H.264 and HEVC's parameter sets: the
// video changed its codec at a discontinuity its container does not announce,
// and the demuxer, still parsing the codec it began with, cannot tell where
// the new codec's pictures may be decoded from. Such a picture starts a
// decodable stretch (a seek lands on one).
bool startsOtherCodec(Context* ctx, const AVPacket& packet)
{
    const AVCodecID codec = ctx->input->streams[packet.stream_index]->codecpar->codec_id;
    if (codec != AV_CODEC_ID_H264 && codec != AV_CODEC_ID_HEVC)
        return false;
    MediaPacket probe{};
    probe.payload = packet.data;
    probe.size = packet.size;
    const int32_t found = probeAnnexBCodec(probe);
    return found != AV_CODEC_ID_NONE && found != codec;
}

// Runs the video filter over the packet; false when the packet must be dropped.
bool filterVideo(Context* ctx, AVPacket* packet)
{
    if (ctx->input->streams[packet->stream_index]->codecpar->codec_id == AV_CODEC_ID_HEVC &&
        !startsWithStartCode(packet->data, packet->size) && !validHevcLengths(packet->data, packet->size)) {
        engineLog(3, "%s video packet is invalid pts = %lld \n", kTag, static_cast<long long>(packet->pts));
        return false;
    }
    AVPacket* copy = av_packet_clone(packet);
    if (!copy) {
        engineLog(4, "%s failed to av_buffer_alloc \n", kTag);
        return false;
    }
    AVPacket* filtered = av_packet_alloc();
    if (filtered && av_bsf_send_packet(ctx->filter, copy) >= 0 && av_bsf_receive_packet(ctx->filter, filtered) >= 0) {
        av_packet_unref(packet);
        av_packet_move_ref(packet, filtered);
    } else {
        engineLog(0, "%s failed to filter \n", kTag);
        av_bsf_flush(ctx->filter);
    }
    av_packet_free(&filtered);
    av_packet_free(&copy);
    return true;
}

// Turns the demuxed packet into its queue's record; false drops it.
bool filterPacket(Context* ctx, LoopState& loop, AVPacket* av, MediaPacket& packet, StreamQueue*& queueOut)
{
    StreamQueue* queue = queueFor(ctx, av->stream_index);
    if (!queue) {
        const int bestVideo = av_find_best_stream(ctx->input, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        const int bestAudio = av_find_best_stream(ctx->input, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
        if (av->stream_index != bestVideo && av->stream_index != bestAudio) {
            engineLog(3, "%s can not add new stream for index %d \n", kTag, av->stream_index);
            return false;
        }
        if (!createStreamQueue(ctx, av->stream_index, nullptr))
            return false;
        queue = queueFor(ctx, av->stream_index);
        if (!queue)
            return false;
    }
    queueOut = queue;
    if (ctx->packetEvent.load(std::memory_order_acquire))
        emit(ctx, kEventDemuxedPacket, av);

    if (queue->audio) {
        packet.kind = kPacketAudio;
        packet.key = 1;
        // An engine reading through a shared source never opened an input of its own.
        const bool concat = ctx->input->iformat && std::strcmp(ctx->input->iformat->name, "concat") == 0;
        if (loop.reflost && (concat || loop.audioWaitsForKey) && ctx->localVideoIndex >= 0) {
            engineLog(3, "%s drop audio packet pts = %lld as reflost \n", kTag, static_cast<long long>(av->pts));
            return false;
        }
    } else {
        bool isVideoQueue;
        {
            std::lock_guard lock(ctx->streamsLock);
            isVideoQueue = queue == ctx->video;
        }
        if (ctx->filter && isVideoQueue && !filterVideo(ctx, av))
            return false;
        packet.kind = kPacketVideo;
        packet.key = (av->flags & AV_PKT_FLAG_KEY) || startsOtherCodec(ctx, *av) ? 1 : 0;
        if (packet.key) {
            loop.reflost = false;
        } else if (loop.reflost) {
            engineLog(3, "%s drop video packet pts = %lld as reflost \n", kTag, static_cast<long long>(av->pts));
            return false;
        }
    }

    if (av->pts == AV_NOPTS_VALUE)
        av->pts = av->dts;
    if (ctx->fileStartPts == AV_NOPTS_VALUE && av->pts != AV_NOPTS_VALUE)
        ctx->fileStartPts = av->pts;
    if (queue->startPts == AV_NOPTS_VALUE && av->pts != AV_NOPTS_VALUE) {
        queue->startPts = av->pts;
        if (ctx->input->start_time == AV_NOPTS_VALUE)
            ctx->input->start_time = av_rescale_q(av->pts, queue->timeBase, kMicroseconds);
    }
    const AVRational ms{1, 1000};
    const int64_t start = ctx->input->start_time != AV_NOPTS_VALUE ? ctx->input->start_time / 1000 : 0;
    packet.pts = av->pts != AV_NOPTS_VALUE ? av_rescale_q(av->pts, queue->timeBase, ms) - start : 0;
    packet.dts = av->dts != AV_NOPTS_VALUE ? av_rescale_q(av->dts, queue->timeBase, ms) - start : packet.pts;
    packet.duration = av_rescale_q(av->duration, queue->timeBase, ms);
    engineLog(0, "%s  pts sync index = %d key=%d pts=%lld base=%lld packet pts = %lld start_time = %lld size = %d \n",
              kTag, av->stream_index, packet.key, static_cast<long long>(packet.pts),
              static_cast<long long>(queue->timeBase.den), static_cast<long long>(av->pts),
              static_cast<long long>(start), av->size);
    packet.sequence = queue->packetCount++;
    packet.payload = av->data;
    packet.size = av->size;
    return true;
}

// Appends to the queue and updates the cached amounts and the buffering record.
void append(Context* ctx, StreamQueue* queue, MediaBuffer* buffer)
{
    const MediaPacket& packet = descriptionOf(buffer)->packet;
    bool sendBuffering = false;
    {
        std::lock_guard queueLock(queue->lock);
        int64_t cached = 0;
        if (queue->packets.next != &queue->packets) {
            cached = packet.pts - descriptionOf(queue->packets.next)->packet.pts;
            if (cached < 0)
                cached = 5000;
        }
        queue->cachedMs = cached;
        buffer->prev = queue->packets.prev;
        buffer->next = &queue->packets;
        queue->packets.prev->next = buffer;
        queue->packets.prev = buffer;

        std::lock_guard lock(ctx->positionLock);
        if (queue->audio)
            ctx->audioCached = cached;
        else if (ctx->videoCached != -1)
            ctx->videoCached = cached;
        if (ctx->audioCached != -1 && ctx->videoCached != -1 && ctx->audioCached != kNoAudioCached) {
            const int64_t difference = std::llabs(ctx->audioCached - ctx->videoCached);
            if (difference < 15000)
                queue->cachedMs = std::min(ctx->audioCached, ctx->videoCached);
        }
        BufferingInfo& record = ctx->buffering;
        if (queue->cachedMs > record.bufferedMs) {
            record.bufferedMs = queue->cachedMs;
            if (record.buffering == 1) {
                sendBuffering = true;
                if (record.bufferedMs >= record.targetMs)
                    record.buffering = 0;
            }
        }
    }
    if (sendBuffering)
        emitBuffering(ctx);
}

// The seek of an HLS input that starts at the beginning of the target's
// segment and hands on every packet from there, for the read loop to find the
// video's key itself: the demuxer's parser, still cutting the codec the video
// began with, never flags the key of a part that changed its codec.
std::optional<ffx::SegmentSeek> hlsSegmentSeek(Context* ctx, const LoopState& loop, int64_t timestampUs)
{
    if (loop.firstDtsUs == AV_NOPTS_VALUE || !ctx->input->iformat || !ffx::isHlsDemuxer(ctx->input->iformat->name))
        return std::nullopt;
    const std::vector<int64_t>* durations = ctx->extras.segmentTimeline();
    if (!durations)
        return std::nullopt;
    return ffx::segmentSeek(ctx->input, *durations, loop.firstDtsUs, timestampUs);
}

int executeSeek(Context* ctx, LoopState& loop)
{
    engineLog(2, "%s do_hls_seek \n", kTag);
    int64_t target;
    {
        std::lock_guard lock(ctx->positionLock);
        target = ctx->pendingSeek;
    }
    ctx->seekRequested.store(false, std::memory_order_release);
    int result = 0;
    int64_t timestamp = target * 1000;
    std::optional<ffx::SegmentSeek> segment;
    if (ctx->shared) {
        result = seekThroughSource(ctx, target);
    } else {
        const int64_t start = ctx->input->start_time != AV_NOPTS_VALUE ? ctx->input->start_time : 0;
        if (ctx->input->start_time != AV_NOPTS_VALUE)
            engineLog(2, "%s fmt start time is valid  %lld \n", kTag, static_cast<long long>(start));
        timestamp += start;
        segment = hlsSegmentSeek(ctx, loop, timestamp);
        if (segment) {
            engineLog(2, "%s seek to the segment starting at %lld on the input's clock\n", kTag,
                      static_cast<long long>(segment->segmentStartUs));
            result = av_seek_frame(ctx->input, segment->stream, segment->timestamp,
                                   AVSEEK_FLAG_BACKWARD | AVSEEK_FLAG_ANY);
            if (result < 0)
                segment.reset();
        }
        if (!segment) {
            result = av_seek_frame(ctx->input, -1, timestamp, AVSEEK_FLAG_BACKWARD);
            if (result < 0 && target == 0)
                result = av_seek_frame(ctx->input, -1, timestamp + 500000, AVSEEK_FLAG_BACKWARD);
        }
    }
    loop.audioWaitsForKey = segment && result >= 0;
    if (result < 0) {
        engineLog(4, "%s av_seek_frame(%d, %lld) failed\n", kTag, -1, static_cast<long long>(timestamp));
        std::lock_guard lock(ctx->positionLock);
        if (target == ctx->startPosition) {
            ctx->pendingSeek = -1;
            ctx->startPosition = -1;
            ctx->accurateSeek = false;
        }
    } else {
        std::vector<StreamQueue*> streams;
        {
            std::lock_guard lock(ctx->streamsLock);
            streams = ctx->streams;
        }
        for (StreamQueue* queue : streams) {
            std::lock_guard lock(queue->lock);
            while (queue->packets.next != &queue->packets) {
                MediaBuffer* buffer = queue->packets.next;
                buffer->prev->next = buffer->next;
                buffer->next->prev = buffer->prev;
                buffer->ops->free(buffer);
            }
            queue->cachedMs = 0;
        }
        if (ctx->filter)
            av_bsf_flush(ctx->filter);
        // The playlist's time is the lesson's: a part whose own clock leaps
        // away from it is read on from where the playlist places it.
        if (segment)
            ctx->continuity.resetAt(segment->segmentStartUs);
        else
            ctx->continuity.reset();
        emit(ctx, kEventQueuesFlushed, nullptr);
        bool accurate;
        {
            std::lock_guard lock(ctx->positionLock);
            ctx->lastSeekTarget = target;
            ctx->buffering.buffering = 1;
            ctx->buffering.bufferedMs = 0;
            ctx->downloadComplete = target == ctx->buffering.durationMs;
            if (ctx->audioCached != kNoAudioCached)
                ctx->audioCached = 0;
            ctx->videoCached = 0;
            ctx->endReported = false;
            accurate = ctx->accurateSeek;
        }
        if (accurate) {
            AccurateSeekProgress progress{1, nullptr};
            emit(ctx, kEventAccurateSeek, &progress);
        }
    }
    engineLog(2, "%s do_hls_seek finish \n", kTag);
    {
        std::lock_guard lock(ctx->positionLock);
        ctx->gotData = false;
        if (result >= 0)
            ctx->buffering.positionMs = target;
        // The seek is over before its owner hears of it; a request made meanwhile stays pending.
        if (ctx->pendingSeek == target) {
            ctx->pendingSeek = -1;
            ctx->seekRequested.store(false, std::memory_order_release);
        }
        ctx->downloadComplete = false;
    }
    int64_t done = result < 0 ? -1 : target;
    emit(ctx, kEventSeekDone, &done);
    emitBuffering(ctx);
    return result;
}

// Event 5 goes out once per end of the input.
void reportEarlyEnd(Context* ctx)
{
    {
        std::lock_guard lock(ctx->positionLock);
        if (ctx->endReported)
            return;
        ctx->endReported = true;
    }
    emit(ctx, kEventEndedEarly, nullptr);
}

// The input will not recover: the stop is reported once, what was read plays
// out as the whole input, and no seek can be done any more.
void stopOnUnrecoverableInput(Context* ctx)
{
    reportEarlyEnd(ctx);
    engineLog(2, "%s av_read_frame ret = -58012,stop read thread \n", kTag);
    bool bufferingEnded = false;
    bool seekDropped = false;
    {
        std::lock_guard lock(ctx->positionLock);
        ctx->downloadComplete = true;
        ctx->readStopped = true;
        seekDropped = ctx->pendingSeek >= 0;
        ctx->pendingSeek = -1;
        ctx->seekRequested.store(false, std::memory_order_release);
        if (ctx->buffering.buffering == 1) {
            ctx->buffering.buffering = 0;
            bufferingEnded = true;
        }
    }
    // A seek asked for just before is answered, as failed.
    if (seekDropped) {
        int64_t failed = -1;
        emit(ctx, kEventSeekDone, &failed);
    }
    if (bufferingEnded)
        emitBuffering(ctx);
}

void handleEndOfInput(Context* ctx, int result)
{
    bool downloaded = false;
    bool bufferingEnded = false;
    const bool running = ctx->state.load(std::memory_order_acquire) == kRunning;
    const bool seeking = ctx->seekRequested.load(std::memory_order_acquire);
    {
        std::lock_guard lock(ctx->positionLock);
        const BufferingInfo& record = ctx->buffering;
        if (!ctx->downloadComplete && record.durationMs != -1 &&
            std::llabs(ctx->videoCached + record.positionMs - record.durationMs) < 1000)
            downloaded = true;
        if (running && !seeking && !ctx->downloadComplete) {
            if (!ctx->shared) {
                engineLog(2, "%s ffmpeg av_read_frame return %d,failed\n", kTag, result);
                ctx->downloadComplete = true;
            } else if (ctx->gotData) {
                engineLog(2, "%s shared source read frame return %d,failed\n", kTag, result);
                ctx->downloadComplete = true;
            } else {
                engineLog(3, "%s eof? \n", kTag);
            }
        }
        if (ctx->buffering.buffering == 1) {
            ctx->buffering.buffering = 0;
            bufferingEnded = true;
        }
    }
    if (downloaded) {
        engineLog(2, "%s video download complete \n", kTag);
        emit(ctx, kEventDownloaded, nullptr);
    }
    // An input of unknown duration (a recording without its end mark) that
    // reached its end has played whole: its end is the playback's normal end.
    if (bufferingEnded)
        emitBuffering(ctx);
}

}  // namespace

const MediaPacket* packetOf(const MediaBuffer* buffer)
{
    return &descriptionOf(buffer)->packet;
}

AVPacket* avPacketOf(const MediaBuffer* buffer)
{
    return descriptionOf(buffer)->av;
}

void readLoop(HlsHandle* handle)
{
    LoopState loop;
    for (;;) {
        auto* ctx = static_cast<Context*>(enter(handle));
        if (!ctx)
            break;
        // Every pass gives its user back before it sleeps or ends.
        uint32_t sleepFor = 0;
        bool stop = false;
        do {
            const int32_t state = ctx->state.load(std::memory_order_acquire);
            if (state == kAborting) {
                stop = true;
                break;
            }
            if (state == kCacheStopped) {
                sleepFor = 100;
                break;
            }
            bool seekPending;
            {
                std::lock_guard lock(ctx->positionLock);
                seekPending = ctx->pendingSeek >= 0 && ctx->fileStartPts != AV_NOPTS_VALUE;
                if (seekPending)
                    ctx->downloadComplete = false;
            }
            if (seekPending) {
                if (executeSeek(ctx, loop) < 0)
                    engineLog(4, "%s do_hls_seek failed skip \n", kTag);
                loop.reflost = true;
                loop.unreadable = false;
                loop.errorCount = 0;
            }
            if (loop.unreadable) {
                sleepFor = 50;
                break;
            }
            StreamQueue* master;
            {
                std::lock_guard streamsLock(ctx->streamsLock);
                master = ctx->master;
            }
            bool idle = false;
            bool enough = false;
            {
                std::lock_guard lock(ctx->positionLock);
                // Everything was played, or the input reported its end: a damaged
                // input may hand out more after its end, which would make playback
                // start again after it was reported ended. A seek reads again.
                idle = ctx->buffering.positionMs == ctx->buffering.durationMs || ctx->downloadComplete;
                enough = !idle && loop.errorCount == 0 && ctx->audioCached != 0 && ctx->videoCached != 0 &&
                         ctx->buffering.buffering == 0 && master && master->cachedMs > ctx->readLimit;
            }
            if (idle) {
                sleepFor = 50;
                break;
            }
            if (enough) {
                sleepFor = 10;
                break;
            }

            MediaBuffer* buffer = makePacket();
            if (!buffer)
                break;
            AVPacket* av = avPacketOf(buffer);
            const uint32_t readStarted = tickMs();
            int result = ctx->shared ? readThroughSource(ctx, av) : av_read_frame(ctx->input, av);
            if (result >= 0 && !ctx->shared && loop.firstDtsUs == AV_NOPTS_VALUE && av->dts != AV_NOPTS_VALUE)
                loop.firstDtsUs = av_rescale_q(av->dts, ctx->input->streams[av->stream_index]->time_base, kMicroseconds);
            if (result >= 0 && ctx->extras.discontinuityFix())
                ctx->continuity.apply(av, ctx->input->streams[av->stream_index]->time_base);
            if (result == AVERROR(EAGAIN) && ctx->shared) {
                // Nothing from the source yet is no read error: it must not use up the
                // errors within which a refused input is recognised.
                buffer->ops->free(buffer);
                sleepFor = 10;
                break;
            }
            if (result < 0) {
                buffer->ops->free(buffer);
                if (ctx->extras.unrecoverable())
                    result = ffx::kUnrecoverableIoError;
                if (result == AVERROR_EOF || result == -5) {
                    handleEndOfInput(ctx, result);
                    sleepFor = 50;
                } else if (result == AVERROR(EAGAIN) || result == AVERROR_EXIT) {
                    // Nothing yet, or a seek or close interrupted the read: no failure of the input.
                    sleepFor = 10;
                } else if (ctx->extras.classify(ctx->input, result) == ffx::kUnrecoverableIoError) {
                    stopOnUnrecoverableInput(ctx);
                    stop = true;
                } else if (!inputEnds(loop, readStarted)) {
                    sleepFor = 10;
                } else {
                    // A damaged index, a peer that keeps failing or a body that stopped
                    // arriving: what could be read has been read, and playback ends
                    // there instead of asking again and again.
                    engineLog(3, "%s av_read_frame failed %d times in a row over %d ms (%d), the input ends here\n",
                              kTag, loop.errorCount, tickDiff(loop.failingSince, tickMs()), result);
                    handleEndOfInput(ctx, AVERROR_EOF);
                    loop.unreadable = true;
                    sleepFor = 50;
                }
                break;
            }
            {
                std::lock_guard lock(ctx->positionLock);
                ctx->gotData = true;
            }
            if (!ctx->shared)
                ctx->extras.mediaRead();
            loop.errorCount = 0;
            PacketDescription* description = descriptionOf(buffer);
            StreamQueue* queue = nullptr;
            if (!filterPacket(ctx, loop, av, description->packet, queue)) {
                buffer->ops->free(buffer);
                break;
            }
            emit(ctx, kEventPacketRead, &description->packet);

            bool drop = false;
            int progressKind = 0;
            {
                std::lock_guard lock(ctx->positionLock);
                if (ctx->accurateSeek && ctx->pendingSeek < 0) {
                    if (description->packet.pts < ctx->lastSeekTarget) {
                        drop = true;
                        if (!queue->audio)
                            progressKind = 2;
                    } else if (!queue->audio) {
                        ctx->accurateSeek = false;
                        ctx->firstKeyPts = description->packet.pts;
                        progressKind = 3;
                    }
                }
                if (!drop && ctx->firstKeyPts > 0 && queue->audio) {
                    if (description->packet.pts < ctx->firstKeyPts)
                        drop = true;
                    else
                        ctx->firstKeyPts = -1;
                }
            }
            if (progressKind != 0) {
                AccurateSeekProgress progress{progressKind, &description->packet};
                emit(ctx, kEventAccurateSeek, &progress);
            }
            if (drop) {
                buffer->ops->free(buffer);
                break;
            }
            append(ctx, queue, buffer);
        } while (false);
        leave(handle);
        if (stop)
            break;
        if (sleepFor)
            sleepMs(sleepFor);
    }
}

}  // namespace vel::hls
