// The open thread: open attempts with retries, parsing of the input, stream queues.
#include "recorded/hls_engine.h"

#include "foundation/engine_log.h"
#include "port/tick_clock.h"
#include "shared/shared_source.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/pixdesc.h>
}

#include <algorithm>
#include <cstdarg>
#include <cstdlib>

namespace vel::hls {
namespace {

// Opens a recorded stream on its own thread and prepares it for reading. openThread builds the
// options once, tries the open until it succeeds or its limits run out, has parseInput probe the
// input and create the queues, then turns into the read loop. interruptInput is polled by FFmpeg
// meanwhile and cuts blocked calls short. Results reach the owner as events, and positionLock and
// streamsLock guard what other threads share. Each queue holds a ref on the engine's handle, so
// that record outlives the queues even when freeContext has run.
constexpr const char* kTag = "[MediaPlayer]";

// FFmpeg polls this while it blocks, and 1 makes the blocked call give up. A close, an abort, a
// requested seek and an unrecoverable input end it at any stage, the attempt limit only before the
// input is opened.
int interruptInput(void* opaque)
{
    auto* handle = static_cast<HlsHandle*>(opaque);
    if (handle->closed.load(std::memory_order_acquire) != 0)
        return 1;
    auto* ctx = static_cast<Context*>(handle->target.load(std::memory_order_acquire));
    if (!ctx)
        return 1;
    if (ctx->state.load(std::memory_order_acquire) == kAborting || ctx->seekRequested.load(std::memory_order_acquire) ||
        ctx->extras.unrecoverable())
        return 1;
    // Every open attempt is limited, so a peer that accepts and never answers
    // ends the opening like an unreachable one.
    if (!ctx->opened.load(std::memory_order_acquire) && ctx->attempt.passed()) {
        // Remembered for openThread, which counts an attempt that ran past its limit as failed
        // even when the open returned 0.
        ctx->attemptTimedOut.store(true, std::memory_order_release);
        return 1;
    }
    return 0;
}

// The callback has to be in place before avformat_open_input, which already blocks on the network.
AVFormatContext* allocInput(HlsHandle* handle)
{
    AVFormatContext* input = avformat_alloc_context();
    if (input)
        input->interrupt_callback = engineInterrupt(handle);
    return input;
}

// The caller owns the dictionary. openThread makes it once and gives each attempt a copy.
AVDictionary* inputOptions(Context* ctx)
{
    AVDictionary* options = nullptr;
    av_dict_set(&options, "http_report_sid", ctx->sid.c_str(), 0);
    av_dict_set(&options, "report_sid", ctx->sid.c_str(), 0);
    if (ctx->url[0])
        av_dict_set(&options, "report_url", ctx->url, 0);
    if (!ctx->cachePath.empty())
        av_dict_set(&options, "cache_path", ctx->cachePath.c_str(), 0);
    if (!ctx->referer.empty())
        av_dict_set(&options, "referer", ctx->referer.c_str(), 0);
    if (!ctx->headers.empty())
        av_dict_set(&options, "headers", ctx->headers.c_str(), 0);
    av_dict_set(&options, "reconnect", "1", 0);
    av_dict_set(&options, "safe", "0", 0);
    av_dict_set(&options, "http_multiple", "0", 0);
    // Every segment on a connection of its own: a body that stopped arriving
    // leaves its connection waiting on the rest of it, and a request sent on it
    // would wait a read limit more before the next connection is opened.
    av_dict_set(&options, "http_persistent", "0", 0);
    av_dict_set(&options, "use_discont_fix", "1", 0);
    // A recorded lesson plays from its first segment even while its playlist has
    // no end mark, and ends once the playlist stopped growing for about five
    // segment durations (ten reloads at half a segment's duration).
    av_dict_set(&options, "live_start_index", "0", 0);
    av_dict_set(&options, "m3u8_hold_counters", "10", 0);
    if (!ctx->key.empty()) {
        const char* name = ctx->keyType == 1   ? "decryption_key_Tarn"
                           : ctx->keyType == 2 ? "decryption_key_vossel"
                                               : "decryption_key";
        av_dict_set(&options, name, ctx->key.c_str(), 0);
        // The flavoured keys open the shared input too, whichever sink knows them.
        if (ctx->shared && (ctx->keyType == 1 || ctx->keyType == 2))
            ctx->shared->setOption(name, ctx->key.c_str());
    }
    if (ctx->maxCacheFileSize != 0)
        av_dict_set_int(&options, "max_cache_filesize", ctx->maxCacheFileSize, 0);
    if (ctx->useIpv4)
        av_dict_set(&options, "use_ipv4", "1", 0);
    // Our layer takes its own options out here, once, and keeps FFmpeg's.
    ctx->extras.takeOptions(&options);
    return options;
}

int64_t bitrateKbytes(const AVCodecParameters* par)
{
    // Bits per second to kilobytes per second: 1200000 gives 150. An unknown rate of 0 stays 0.
    return par->bit_rate / 8000;
}

// Parses the opened input: probe, best streams, queues, media info, duration.
int parseInput(Context* ctx, HlsHandle* handle)
{
    AVFormatContext* input = ctx->input;
    // In microseconds, so the probe may examine up to 50 seconds of the stream.
    input->max_analyze_duration = 50'000'000;
    // The probe below still runs; just the number of frames read to find the frame rate is cut to
    // one.
    if (ctx->fastOpen && input->nb_streams > 0) {
        input->fps_probe_size = 1;
        engineLog(2, "%s setting is skip full streaminfo detect!! \n", kTag);
    }
    const int probe = ctx->shared ? probeThroughSource(ctx, handle) : my_avformat_find_stream_info(input, nullptr);
    // A shared probe's own error goes out ahead of the stream count. For an input of our own,
    // having no streams outranks the probe's error code.
    if (ctx->shared && probe < 0)
        return probe;
    if (input->nb_streams == 0)
        return kProbeNoStreams;
    if (probe < 0)
        return probe;

    // This is a notice and the opening goes on. An input of unknown size reports a negative
    // avio_size and doesn't trigger it.
    if (ctx->maxCacheFileSize > 0 && input->pb && avio_size(input->pb) > ctx->maxCacheFileSize)
        emit(ctx, kEventTooLarge, nullptr);

    {
        // Has to come before the queues are made, because createStreamQueue raises audioCached and
        // videoCached from -1 to 0 for the streams it finds.
        std::lock_guard lock(ctx->positionLock);
        ctx->pendingSeek = -1;
        ctx->audioCached = -1;
        ctx->videoCached = -1;
        ctx->downloadComplete = false;
    }

    VelMediaInfo info{};
    const int videoIndex = av_find_best_stream(input, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (videoIndex >= 0) {
        const AVStream* stream = input->streams[videoIndex];
        // Stock FFmpeg does not say how many frames the probe examined: a video
        // stream that still has no size after probing is one it could not decode.
        if (stream->codecpar->width <= 0)
            return kUndecodableVideo;
        ctx->localVideoIndex = videoIndex;
        if (!createStreamQueue(ctx, videoIndex, &info)) {
            engineLog(4, "%s hls add stream failed stream idx = %d \n", kTag, videoIndex);
            return -1;
        }
    }
    int audioIndex = av_find_best_stream(input, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (audioIndex >= 0) {
        const AVCodecParameters* par = input->streams[audioIndex]->codecpar;
        // Audio without a sample rate or channels is treated as absent, so the video still plays
        // and the owner gets the no-audio event.
        if (par->sample_rate <= 0 || par->ch_layout.nb_channels <= 0)
            audioIndex = -1;
    }
    if (audioIndex >= 0) {
        ctx->localAudioIndex = audioIndex;
        if (!createStreamQueue(ctx, audioIndex, &info)) {
            engineLog(4, "%s hls add stream failed stream idx = %d \n", kTag, audioIndex);
            return -1;
        }
    }
    bool hasAudio = false;
    bool hasVideo = false;
    {
        std::lock_guard lock(ctx->streamsLock);
        hasVideo = ctx->video != nullptr;
        // Up to here just an audio queue has taken the master role, so a set master means audio.
        hasAudio = ctx->master != nullptr && ctx->master->audio;
    }
    if (!hasAudio && !hasVideo) {
        engineLog(3, "%s parse file error ,no video stream no audio stream \n", kTag);
        return -1;
    }
    // Kept in the context so that the event's pointer doesn't refer to a local of this function.
    ctx->mediaInfo = info;
    emit(ctx, kEventMediaInfo, &ctx->mediaInfo);
    if (!hasAudio) {
        emit(ctx, kEventNoAudio, nullptr);
        {
            std::lock_guard lock(ctx->positionLock);
            ctx->audioCached = kNoAudioCached;
        }
        std::lock_guard lock(ctx->streamsLock);
        // With no audio queue, the video queue fills both roles.
        ctx->master = ctx->video;
    }
    if (input->duration != AV_NOPTS_VALUE && input->duration != -1) {
        // FFmpeg gives microseconds: 5400000000 becomes 5400000 ms, an hour and a half. When the
        // duration is unknown this block is skipped and the buffering record keeps what it had.
        int64_t duration = input->duration / 1000;
        if (duration < 0) {
            engineLog(3, "%s duration < 0 we set 1 instead \n", kTag);
            duration = 1;
        }
        // The position export carries the duration in 32 bits.
        if (duration > INT32_MAX) {
            engineLog(3, "%s duration %lld ms does not fit, %d instead \n", kTag, static_cast<long long>(duration),
                      INT32_MAX);
            duration = INT32_MAX;
        }
        std::lock_guard lock(ctx->positionLock);
        ctx->buffering.durationMs = duration;
    }
    return 0;
}

// The else branch can count on audio, because createStreamQueue has refused other stream types
// before it calls this.
void fillMediaInfo(VelMediaInfo* info, const AVStream* stream)
{
    const AVCodecParameters* par = stream->codecpar;
    if (par->codec_type == AVMEDIA_TYPE_VIDEO) {
        info->width = par->width;
        info->height = par->height;
        // Whole frames per second: 30000/1001 gives 29. A rate with a zero in it falls back to 15,
        // which also avoids dividing by zero.
        info->fps = stream->avg_frame_rate.den > 0 && stream->avg_frame_rate.num > 0
                        ? stream->avg_frame_rate.num / stream->avg_frame_rate.den
                        : 15;
        info->videoCodec = avcodec_get_name(par->codec_id);
        info->pixelFormat = av_get_pix_fmt_name(static_cast<AVPixelFormat>(par->format));
        info->videoBitrate = static_cast<int32_t>(bitrateKbytes(par));
    } else {
        info->audioCodec = avcodec_get_name(par->codec_id);
        info->audioChannels = par->ch_layout.nb_channels;
        info->audioSampleRate = par->sample_rate;
        info->audioBitrate = static_cast<int32_t>(bitrateKbytes(par));
    }
}

// Queue free function: runs when the stream handle's last user leaves.
void freeStreamQueue(void* target)
{
    auto* queue = static_cast<StreamQueue*>(target);
    engineLog(2, "%s stream_free \n", kTag);
    // The ring is empty when its head points to itself. Each buffer is unlinked before its own
    // free operation runs, as its links can't be read afterwards.
    while (queue->packets.next != &queue->packets) {
        MediaBuffer* buffer = queue->packets.next;
        buffer->prev->next = buffer->next;
        buffer->next->prev = buffer->prev;
        buffer->ops->free(buffer);
    }
    avcodec_free_context(&queue->codec);
    // Read out before the queue is deleted. The ref is dropped last, since it may be the one that
    // deletes the engine's record.
    HlsHandle* engine = queue->engine;
    delete queue;
    dropRef(engine);
}

}  // namespace

// Passes the handle and not the context, so interruptInput can see a close before it touches the
// context.
AVIOInterruptCB engineInterrupt(HlsHandle* handle)
{
    return {&interruptInput, handle};
}

// Runs the callback on the calling thread, so callers here let go of their locks first; a callback
// that takes one of them would otherwise block.
void emit(Context* ctx, int event, void* data)
{
    if (ctx->callback)
        ctx->callback(ctx->eventUser.load(std::memory_order_acquire), event, data);
}

void emitBuffering(Context* ctx)
{
    BufferingInfo copy;
    {
        std::lock_guard lock(ctx->positionLock);
        copy = ctx->buffering;
        const BufferingInfo& last = ctx->lastBufferingSent;
        // A reader that finds the end again and again has nothing new to say.
        if (ctx->bufferingSent && copy.buffering == last.buffering && copy.bufferedMs == last.bufferedMs &&
            copy.targetMs == last.targetMs && copy.positionMs == last.positionMs &&
            copy.durationMs == last.durationMs)
            return;
        // Compared and stored under the same lock, so two threads can't both send the same change.
        // The event itself goes out from the local copy after the lock is released.
        ctx->lastBufferingSent = copy;
        ctx->bufferingSent = true;
    }
    emit(ctx, kEventBuffering, &copy);
}

// Builds the queue completely, puts it on the context's list and announces it last, because the
// receiver may start reading at once. Failures before the handle exists free the parts by hand;
// from then on the queue is freed through the handle's last user.
bool createStreamQueue(Context* ctx, int index, VelMediaInfo* info)
{
    if (index < 0 || static_cast<unsigned>(index) >= ctx->input->nb_streams)
        return false;
    AVStream* stream = ctx->input->streams[index];
    const AVCodecParameters* par = stream->codecpar;
    if (par->codec_type != AVMEDIA_TYPE_AUDIO && par->codec_type != AVMEDIA_TYPE_VIDEO)
        return false;
    if (par->codec_type == AVMEDIA_TYPE_AUDIO && par->codec_id == AV_CODEC_ID_NONE)
        return false;

    auto* queue = new (std::nothrow) StreamQueue();
    if (!queue)
        return false;
    // An empty ring points to itself; freeStreamQueue ends its loop on that condition.
    queue->packets.next = queue->packets.prev = &queue->packets;
    queue->streamIndex = index;
    queue->timeBase = stream->time_base;
    queue->audio = par->codec_type == AVMEDIA_TYPE_AUDIO;
    queue->codec = avcodec_alloc_context3(nullptr);
    // avcodec_free_context accepts a null context, so one path serves a failed allocation and a
    // failed copy.
    if (!queue->codec || avcodec_parameters_to_context(queue->codec, par) < 0) {
        avcodec_free_context(&queue->codec);
        delete queue;
        return false;
    }
    // Two refs: one belongs to the context's list and is dropped by closeHandle in freeContext,
    // the other goes to the receiver of the announcement.
    queue->handle = makeHandle(queue, &freeStreamQueue, 2);
    if (!queue->handle) {
        avcodec_free_context(&queue->codec);
        delete queue;
        return false;
    }
    queue->engine = ctx->handle;
    // Given back at the end of freeStreamQueue.
    addRef(ctx->handle);

    StreamInfo record;
    record.stream = queue->handle;
    record.codecId = par->codec_id;
    record.reader = &kStreamReaderOps;
    if (queue->audio) {
        record.kind = 0;
        record.channels = par->ch_layout.nb_channels;
        record.sampleRate = par->sample_rate;
        record.bitsPerSample = 16;
        record.sampleFormat = par->format;
        // The mask is valid in native channel order alone, where plain stereo gives 3. Other
        // orders keep that union for something else, so they report 0.
        record.channelLayout = par->ch_layout.order == AV_CHANNEL_ORDER_NATIVE ? par->ch_layout.u.mask : 0;
        {
            std::lock_guard lock(ctx->streamsLock);
            ctx->streams.push_back(queue);
            // Audio takes the master role whenever there is any; parseInput gives it to the video
            // otherwise.
            ctx->master = queue;
        }
        std::lock_guard lock(ctx->positionLock);
        ctx->audioCached = 0;
    } else {
        record.kind = 1;
        // Sent ahead of the stream's announcement, so the owner knows the rotation before it has
        // the stream.
        if (const int angle = ffx::streamRotation(stream)) {
            int32_t rotation = angle;
            emit(ctx, kEventRotation, &rotation);
        }
        if (stream->r_frame_rate.den != 0)
            record.fps = static_cast<float>(stream->r_frame_rate.num / stream->r_frame_rate.den);
        // These filters turn length-prefixed units into start-code form. A filter that can't be
        // set up is logged and the stream is still announced, with ctx->filter left as it was.
        if (par->codec_id == AV_CODEC_ID_H264 || par->codec_id == AV_CODEC_ID_HEVC) {
            const char* name = par->codec_id == AV_CODEC_ID_H264 ? "h264_mp4toannexb" : "hevc_mp4toannexb";
            const AVBitStreamFilter* bsf = av_bsf_get_by_name(name);
            AVBSFContext* filter = nullptr;
            // The comma expression sets the time base just before av_bsf_init, which reads it. The
            // checks stop at the first failure, so a missing filter is never allocated.
            if (!bsf || av_bsf_alloc(bsf, &filter) < 0 || avcodec_parameters_copy(filter->par_in, par) < 0 ||
                (filter->time_base_in = stream->time_base, av_bsf_init(filter) < 0)) {
                engineLog(4, "%s failed to init %s\n", kTag, name);
                av_bsf_free(&filter);
            } else {
                av_bsf_free(&ctx->filter);
                ctx->filter = filter;
            }
        }
        engineLog(2, "%s file start time is %lld\n", kTag, static_cast<long long>(stream->start_time));
        {
            std::lock_guard lock(ctx->streamsLock);
            ctx->streams.push_back(queue);
            ctx->video = queue;
        }
        // An attached picture is a single cover image, so videoCached stays at -1 for it.
        if (!(stream->disposition & AV_DISPOSITION_ATTACHED_PIC)) {
            std::lock_guard lock(ctx->positionLock);
            ctx->videoCached = 0;
        }
    }
    if (info)
        fillMediaInfo(info, stream);
    ctx->streamsOpen.store(true, std::memory_order_release);
    // The receiver of the announcement owns one ref; after a close nobody receives it.
    void* user = ctx->eventUser.load(std::memory_order_acquire);
    if (ctx->callback && user)
        ctx->callback(user, kEventStreamAdded, &record);
    else
        dropRef(queue->handle);
    return true;
}

// Empties the list under the lock but closes the handles outside it, as closing can free a queue
// right here. A receiver that still holds a user keeps its queue alive past this point. The freed
// event comes after the input is closed and is the last use of the context.
void freeContext(void* target)
{
    auto* ctx = static_cast<Context*>(target);
    std::vector<StreamQueue*> streams;
    {
        std::lock_guard lock(ctx->streamsLock);
        streams.swap(ctx->streams);
        ctx->master = ctx->video = nullptr;
    }
    for (StreamQueue* queue : streams)
        closeHandle(queue->handle);
    av_bsf_free(&ctx->filter);
    avformat_close_input(&ctx->input);
    avformat_network_deinit();
    emit(ctx, kEventFreed, nullptr);
    delete ctx;
    engineLog(2, "%s hls_free \n", kTag);
}

// Owns one ref on the handle and drops it on both ways out. It also holds a user while it opens
// and parses, so a close during that time can't free the context under it.
void openThread(HlsHandle* handle)
{
    auto* ctx = static_cast<Context*>(enter(handle));
    if (!ctx) {
        dropRef(handle);
        return;
    }
    ctx->threadId.store(OsThread::currentId(), std::memory_order_release);
    // An input that was made before this thread started has no callback from allocInput, so it is
    // set here.
    if (ctx->input)
        ctx->input->interrupt_callback = engineInterrupt(handle);
    ffx::installFfmpegLogSink();
    AVDictionary* options = inputOptions(ctx);
    engineLog(2, "%s hls avformat_open_input \n", kTag);

    ctx->retryCount = 0;
    ctx->attemptTimedOut.store(false, std::memory_order_release);
    // A sink that does not open the source waits for the master this much longer.
    int attemptsLeft = ctx->shared && !ctx->sharedMaster ? 100 : 10;
    int result = -1;
    bool openedInput = false;
    const uint32_t openStart = tickMs();
    const uint32_t openDeadline = ffx::openDeadlineMs();
    do {
        if (ctx->state.load(std::memory_order_acquire) != kRunning)
            break;
        // Clamped at 0 so that a negative difference can't turn into a huge unsigned time and end
        // the attempts at once.
        const auto spent = static_cast<uint32_t>(std::max(0, tickDiff(openStart, tickMs())));
        if (spent >= openDeadline) {
            engineLog(3, "%s the open attempts took %u ms, no more are made \n", kTag, spent);
            break;
        }
        // The first attempts are cut at the reopen time-out, so that a lost request
        // is soon made again; a slow server gets its answer in a later one, and
        // every attempt ends by the deadline of the whole open.
        const bool quickAttempt = ctx->retryCount < 3 && ctx->reopenTimeout > 0;
        // The time left caps either choice: with 2000 ms left, a limit of 5000 becomes 2000. It
        // can't be 0, since a spent deadline has already ended the loop.
        const uint32_t limit = std::min(
            quickAttempt ? static_cast<uint32_t>(ctx->reopenTimeout) : ffx::openAttemptLimitMs(), openDeadline - spent);
        ctx->attempt.start(limit);
        ctx->attemptTimedOut.store(false, std::memory_order_release);
        // A failed avformat_open_input frees the context and nulls the pointer, and the end of the
        // loop closes what is left, so each retry starts with a fresh input.
        if (!ctx->input)
            ctx->input = allocInput(handle);
        if (!ctx->input) {
            result = AVERROR(ENOMEM);
        } else if (ctx->shared) {
            result = openThroughSource(ctx, handle, options);
            // With the 50 ms below, a failed shared attempt waits at least 150 ms, so 103 of them
            // span more than 15 seconds.
            if (result < 0)
                sleepMs(100);
        } else {
            ctx->extras.attach(ctx->input);
            ctx->extras.attemptLasts(limit);
            AVDictionary* attempt = nullptr;
            // avformat_open_input replaces the dictionary it gets with the entries it didn't use,
            // so it works on a copy and later attempts still have the full set.
            av_dict_copy(&attempt, options, 0);
            result = avformat_open_input(&ctx->input, ctx->url, nullptr, &attempt);
            av_dict_free(&attempt);
        }
        // An open that returned 0 after its limit was cut somewhere on the way, so it is closed
        // and tried again.
        if (result == 0 && !ctx->attemptTimedOut.load(std::memory_order_acquire)) {
            openedInput = true;
            ctx->extras.attemptOver();
            break;
        }
        engineLog(3, "%s avformat_open_input try failed \n", kTag);
        if (ctx->retryCount < 3)
            ++ctx->retryCount;
        else
            --attemptsLeft;
        sleepMs(50);
        if (ctx->input) {
            engineLog(3, "%s avformat_open_input avformat_close_input \n", kTag);
            avformat_close_input(&ctx->input);
        }
    } while (attemptsLeft != 0);

    bool userGiven = false;
    if (!openedInput) {
        {
            std::lock_guard lock(ctx->positionLock);
            ctx->buffering.positionMs = ctx->buffering.durationMs = 0;
        }
        engineLog(2, "%s hls avformat_open_input failed erro code = %d \n", kTag, result);
        // An abort was asked for, so no failure is reported for it. The result stays -1 if no
        // attempt was made.
        if (ctx->state.load(std::memory_order_acquire) != kAborting) {
            engineLog(2, "%s hls avformat_open_input failed \n", kTag);
            int32_t code = result;
            emit(ctx, kEventOpenFailed, &code);
        }
    } else {
        // From here on interruptInput ignores the attempt limit, so the probe and the reads aren't
        // cut by the clock of the open.
        ctx->opened.store(true, std::memory_order_release);
        ctx->attemptTimedOut.store(false, std::memory_order_release);
        engineLog(2, "%s hls hls_parse_pat \n", kTag);
        if (ctx->state.load(std::memory_order_acquire) == kRunning) {
            const int parsed = parseInput(ctx, handle);
            if (parsed == 0) {
                engineLog(2, "%s hls avformatcontext ready \n", kTag);
                emit(ctx, kEventInputReady, ctx->input);
                int64_t startPosition;
                bool accurate;
                {
                    std::lock_guard lock(ctx->positionLock);
                    startPosition = ctx->startPosition;
                    accurate = ctx->startAccurate;
                }
                // Asked for before the read loop starts, so the loop begins with the seek already
                // known.
                if (startPosition != 0)
                    requestSeek(ctx, startPosition, accurate ? 1 : 0);
                // The user is given back before the loop, which gets the handle alone. A close may
                // free the context from this line on, so ctx isn't used again below; userGiven
                // prevents a second leave.
                leave(handle);
                userGiven = true;
                readLoop(handle);
            } else {
                engineLog(2, "%s hls hls_parse_pat failed error code = %d\n", kTag, parsed);
                {
                    std::lock_guard lock(ctx->positionLock);
                    ctx->buffering.positionMs = ctx->buffering.durationMs = 0;
                }
                if (ctx->state.load(std::memory_order_acquire) != kAborting) {
                    engineLog(2, "%s hls hls_parse_pat failed \n", kTag);
                    int32_t code = parsed;
                    emit(ctx, kEventProbeFailed, &code);
                }
            }
        }
    }
    av_dict_free(&options);
    if (!userGiven)
        leave(handle);
    engineLog(2, "%s hls hls_fetch_loop exit \n", kTag);
    // Comes last, because it may delete the handle's record.
    dropRef(handle);
}

}  // namespace vel::hls
