// Audio playback thread: read, decode into chunks, keep the output filled, keep the clock.
#include "recorded_player/recorded_audio_thread.h"

#include "audio/audio_manager.h"
#include "foundation/engine_log.h"
#include "port/os_thread.h"
#include "recorded_player/mediaplayer.h"
#include "recorded_player/player_context.h"
#include "video/video_manager.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace vel {
namespace {

constexpr const char* kTag = "[MediaPlayer]";
constexpr const char* kSyncTag = "[AVSYNC]";
constexpr int64_t kChunkMs = 70;
constexpr int64_t kPlayOutSlackMs = 1000;
// How long the sound waits for the first picture after a start or a seek; a
// video that has none by then does not hold the sound up any longer.
constexpr int64_t kPictureWaitMs = 1000;

void initRing(MediaBuffer& ring)
{
    ring.next = ring.prev = &ring;
}

bool ringEmpty(const MediaBuffer& ring)
{
    return ring.next == &ring;
}

void unlink(MediaBuffer* buffer)
{
    buffer->prev->next = buffer->next;
    buffer->next->prev = buffer->prev;
}

void append(MediaBuffer& ring, MediaBuffer* buffer)
{
    buffer->prev = ring.prev;
    buffer->next = &ring;
    ring.prev->next = buffer;
    ring.prev = buffer;
}

// Moves every buffer of `from` to the end of `to`.
void appendAll(MediaBuffer& to, MediaBuffer& from)
{
    while (!ringEmpty(from)) {
        MediaBuffer* buffer = from.next;
        unlink(buffer);
        append(to, buffer);
    }
}

void freeAll(MediaBuffer& ring)
{
    while (!ringEmpty(ring)) {
        MediaBuffer* buffer = ring.next;
        unlink(buffer);
        buffer->ops->free(buffer);
    }
}

}  // namespace

RecordedAudioThread::RecordedAudioThread(HlsHandle* contextHandle, mediaplayer& player)
    : RecordedPlaybackThread(contextHandle, player, "looper exit as mediaplayer exit")
{
}

void RecordedAudioThread::begin(PlayerContext& context)
{
    context.audioRunning.store(true, std::memory_order_release);
}

void RecordedAudioThread::end(PlayerContext& context)
{
    context.releaseStream(false);
    context.audioRunning.store(false, std::memory_order_release);
}

bool RecordedAudioThread::waiting(PlayerContext& context)
{
    return context.pausedNow() || context.buffering.load(std::memory_order_acquire) == 1 || player_.seekWaiting();
}

int64_t RecordedAudioThread::pass(PlayerContext& context)
{
    if (waiting(context))
        return 10;
    const StreamHold stream(context, false);
    if (!stream) {
        context.audioEnded.store(true, std::memory_order_release);
        return 50;
    }
    if (!opened_) {
        if (!openAudio(context, *stream)) {
            engineLog(4, "%s audio_decoder_init failed\n", kTag);
            return kLeave;
        }
        opened_ = true;
    }
    const int result = feed(context, *stream);
    if (result == -1) {
        audioEnded(context);
        return 50;
    }
    endMarkMs_ = 0;
    if (result == 50)
        return context.audioEnded.load(std::memory_order_acquire) ? 50 : 10;
    return 0;
}

bool RecordedAudioThread::openAudio(PlayerContext& context, const AnnouncedStream& stream)
{
    const hls::StreamInfo& info = stream.info;
    AudioInputDescription description;
    description.sampleFormat = static_cast<AVSampleFormat>(info.sampleFormat);
    description.channelMask = info.channelLayout;
    const auto sampleRate = static_cast<int32_t>(info.sampleRate);
    const auto channels = static_cast<int32_t>(info.channels);
    AudioManager& audio = player_.audio();
    if (audio.setAudioParams(sampleRate, channels, static_cast<AVCodecID>(info.codecId), &description,
                             stream.decoderInput) == -1) {
        context.send(VEL_MSG_RECORDED_PROBE_FAILED, -101, -101);
        return false;
    }
    if (!audio.decoder().open(stream.decoderInput) || audio.soundOn() != 0)
        return false;
    player_.setAudioFormat(sampleRate, std::min(channels, 2));
    return true;
}

int RecordedAudioThread::feed(PlayerContext& context, const AnnouncedStream& stream)
{
    AudioOutputSource& output = player_.audio().output();
    const int64_t byteRate = int64_t{player_.audioSampleRate()} * player_.audioChannels() * 2;
    if (byteRate <= 0)
        return 50;
    const int64_t wantedMs = output.wantedBytes() * 1000 / byteRate;
    if (wantedMs < 1)
        return 50;
    bool came = false;
    bool queued = false;
    int readResult = 0;
    int64_t basePts = 0;
    bool wantMore;
    uint64_t seekCount;
    {
        std::lock_guard lock(context.pcmLock);
        wantMore = ringEmpty(context.chunks) || context.chunks.prev->user - context.chunks.next->user < wantedMs;
        seekCount = context.seekCount;
    }
    // Read without the PCM lock: the read may report buffering to the host,
    // who may call into the player from that message.
    MediaBuffer list{};
    initRing(list);
    if (wantMore)
        readResult = stream.ops->read(stream.info.stream, wantedMs, &list);
    {
        std::lock_guard lock(context.pcmLock);
        if (!ringEmpty(list)) {
            came = true;
            context.audioEnded.store(false, std::memory_order_release);
            // A seek that ended meanwhile dropped the PCM of before it: so are these packets.
            if (context.seekCount == seekCount)
                decodeLocked(context, list);
            else
                freeAll(list);
        }
        queued = !ringEmpty(context.chunks);
        basePts = context.basePts;
    }
    if (came && player_.takeAudioStarted()) {
        const bool withVideo = context.hasStream(true) && player_.streamType() != kStreamAudioOnly &&
                               player_.engineHasStream();
        engineLog(2, "%s audio is ready to start play with video = %d \n", kTag, withVideo ? 1 : 0);
        player_.notify(VEL_MSG_AUDIO_START, withVideo ? 1 : 0, basePts);
    }
    if (!queued) {
        if (readResult == -1)
            return -1;
        // Nothing to play yet: wait a step instead of asking the queue again at once.
        return came ? 0 : 50;
    }
    if (waitForPicture(context))
        return 50;
    push(context);
    return 0;
}

bool RecordedAudioThread::waitForPicture(PlayerContext& context)
{
    {
        std::lock_guard lock(context.pcmLock);
        if (context.pushedBytes != 0) {
            pictureWaitSinceMs_ = 0;
            return false;
        }
    }
    // The sound starts with the first picture: started earlier, the video would
    // begin behind it by its decoder's start-up and skip pictures to catch up.
    if (!player_.hasVideoThread() || !context.hasStream(true) || context.videoEnded.load(std::memory_order_acquire) ||
        player_.videoUndecodable() || player_.video().pictureShown()) {
        pictureWaitSinceMs_ = 0;
        return false;
    }
    const int64_t now = monotonicMs();
    if (pictureWaitSinceMs_ == 0)
        pictureWaitSinceMs_ = now;
    if (now - pictureWaitSinceMs_ < kPictureWaitMs)
        return true;
    engineLog(3, "%s no picture after %lld ms, the sound starts alone \n", kTag,
              static_cast<long long>(now - pictureWaitSinceMs_));
    return false;
}

void RecordedAudioThread::decodeLocked(PlayerContext& context, MediaBuffer& list)
{
    FFmpeg_AudioDecoder& decoder = player_.audio().decoder();
    const int64_t chunkBytes =
        int64_t{player_.audioSampleRate()} * kChunkMs / 1000 * player_.audioChannels() * 2;
    MediaBuffer made{};
    initRing(made);
    while (!ringEmpty(list)) {
        MediaBuffer* buffer = list.next;
        unlink(buffer);
        const MediaPacket& packet = *hls::packetOf(buffer);
        if (packet.pts < context.basePts) {
            // Time went back (a seek): what was made from before it is stale.
            context.pushedBytes = 0;
            freeAll(made);
        }
        if (context.pushedBytes == 0)
            context.basePts = packet.pts;
        DecodedAudio decoded;
        const bool produced = decoder.decode(packet, decoded);
        buffer->ops->free(buffer);
        if (!produced || decoded.length <= 0 || chunkBytes <= 0)
            continue;
        const int64_t decodedPts = decoded.pts;
        for (int64_t offset = 0, n = 0; offset < decoded.length; offset += chunkBytes, ++n) {
            const int64_t length = std::min<int64_t>(chunkBytes, decoded.length - offset);
            MediaBuffer* chunk = nullptr;
            while (!(chunk = do_mbuf_alloc_2(length, "mediaplayer::decode_audio", 842))) {
                engineLog(3, "%s alloc mem failed ,len = %d \n", kTag, static_cast<int>(length));
                if (context.closing.load(std::memory_order_acquire)) {
                    freeAll(made);
                    return;
                }
                sleepMs(10);
            }
            std::memcpy(chunk->data, decoded.pcm + offset, static_cast<size_t>(length));
            chunk->length = length;
            // A chunk plays kChunkMs and covers `rate` times that of the stream.
            chunk->user = decodedPts + static_cast<int64_t>(static_cast<float>(kChunkMs * n) * player_.playBackRate());
            append(made, chunk);
        }
    }
    appendAll(context.chunks, made);
}

void RecordedAudioThread::push(PlayerContext& context)
{
    AudioManager& audio = player_.audio();
    AudioOutputSource& output = audio.output();
    int64_t wanted = output.wantedBytes();
    while (wanted > 0) {
        MediaBuffer* chunk;
        {
            std::lock_guard lock(context.pcmLock);
            if (ringEmpty(context.chunks))
                break;
            chunk = context.chunks.next;
            unlink(chunk);
            // Nothing handed over since the sound started again (opening, a seek).
            if (context.pushedBytes == 0)
                jumps_.restart();
        }
        chunk->next = chunk->prev = nullptr;
        const int64_t pts = chunk->user;
        const int64_t length = chunk->length;
        if (audio.soundIsOn()) {
            audio.deliverToTap(chunk->data, static_cast<int32_t>(length));
            wanted = output.pushPcmRecord(chunk);
        } else {
            chunk->ops->free(chunk);
            sleepMs(40);
            wanted = 0;
        }
        // What the output held before this chunk plays first, and covers
        // `rate` times its length of the stream.
        const float rate = player_.playBackRate();
        const int64_t chunkMs = output.durationMs(length);
        const int64_t beforeMs = output.latencyMs() - chunkMs;
        const int64_t unheard =
            jumps_.handedOver(pts, static_cast<int64_t>(static_cast<float>(chunkMs) * rate), beforeMs, monotonicMs());
        const int64_t clock = pts - static_cast<int64_t>(static_cast<float>(beforeMs) * rate) - unheard;
        player_.sync().setAudioClock(clock);
        engineLog(0, "%s current audio pts %lld \n", kSyncTag, static_cast<long long>(clock));
        std::lock_guard lock(context.pcmLock);
        context.pushedBytes += length;
    }
}

void RecordedAudioThread::audioEnded(PlayerContext& context)
{
    AvSyncManager& sync = player_.sync();
    if (endMarkMs_ == 0) {
        // What is still in the output plays on: the clock moves past it.
        sync.setAudioClock(sync.audioClock() + player_.audio().output().latencyMs());
        endMarkMs_ = monotonicMs();
        engineLog(2, "%s audio stream closed last audio pts %lld \n", kTag, static_cast<long long>(sync.audioClock()));
    }
    const bool wasEnded = context.audioEnded.exchange(true, std::memory_order_acq_rel);
    if (!player_.hasVideoThread()) {
        // Audio only: nothing else decides the end, which comes once the sound
        // has played out (or could have, should the output stop pulling).
        const int64_t heldMs = player_.audio().output().latencyMs();
        if (!wasEnded)
            playedOutByMs_ = monotonicMs() + heldMs + kPlayOutSlackMs;
        if (heldMs <= 0 || monotonicMs() >= playedOutByMs_)
            context.endPlayback();
    } else if (!wasEnded && context.videoEnded.load(std::memory_order_acquire)) {
        context.endPlayback();
    }
    const int64_t audioClock = sync.audioClock();
    const int64_t videoClock = sync.currentVideoTime();
    int64_t oldest = 0;
    int64_t newest = 0;
    if (std::llabs(audioClock - videoClock) > 1000 && player_.video().frames().ptsRange(oldest, newest) &&
        newest > oldest) {
        engineLog(2, "%s audio sync pts [%lld] resync video pts[%lld] \n", kTag, static_cast<long long>(audioClock),
                  static_cast<long long>(videoClock));
        sync.setAudioClock(videoClock);
    }
    // The clock keeps running with the wall clock, so the rest of the video keeps its pace.
    const int64_t now = monotonicMs();
    const int64_t simulated = sync.audioClock() + (now - endMarkMs_);
    sync.setAudioClock(simulated);
    if (!context.videoEnded.load(std::memory_order_acquire))
        engineLog(1, "%s audio is end ,time_diff = %d sim audio_pts = %lld \n", kTag,
                  static_cast<int>(now - endMarkMs_), static_cast<long long>(simulated));
    endMarkMs_ = now;
}

}  // namespace vel
