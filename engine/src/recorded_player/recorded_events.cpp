// The engine's events turned into the player's state and the host's messages.
#include "recorded_player/recorded_events.h"

#include "audio/audio_manager.h"
#include "foundation/engine_log.h"
#include "recorded/hls_engine.h"
#include "recorded_player/mediaplayer.h"
#include "recorded_player/player_context.h"
#include "video/video_manager.h"

#include <mutex>

namespace vel {
namespace {

// Turns each engine event into a change of player state, a message to the host, or both.
// onRecordedEngineEvent is the way in: it holds a user on the context handle for the whole call,
// deals with the freed event and with streams nobody will take, and passes the rest to handle(),
// which casts the payload and picks the helper. State the playback threads poll, such as the
// buffering and ended-early flags, is stored in atomics with release order. The PCM bookkeeping
// that a seek resets changes under pcmLock instead.
constexpr const char* kTag = "[MediaPlayer]";

// The event brings a stream that must end up with an owner. announce() takes the first one of a
// kind; when it refuses, the stream goes back to its reader here, since no playback thread will
// ever release it.
void streamAdded(PlayerContext& context, const hls::StreamInfo& info)
{
    engineLog(2, "%s info->a0v1 = %d ready\n", kTag, static_cast<int>(info.kind));
    if (!context.announce(info)) {
        engineLog(3, "%s a second stream of kind %d is not played \n", kTag, static_cast<int>(info.kind));
        info.reader->release(info.stream);
    }
}

// A target of -1 means the seek did not happen: the host gets -1 in both arguments and the queued
// sound, pictures and clock stay as they were. Any other target becomes the new base pts, and what
// was decoded before the seek is thrown away before the host hears of success.
void seekDone(PlayerContext& context, mediaplayer& player, int64_t target)
{
    if (target == -1) {
        context.send(VEL_MSG_SEEK_DONE, -1, -1);
        return;
    }
    {
        // The audio thread decodes into chunks under this same lock, so it sees the chunks, the
        // seek count, the base and the byte count either all from before the seek or all from
        // after it. Resetting them one at a time without the lock could count old bytes against
        // the new base.
        std::lock_guard lock(context.pcmLock);
        context.dropChunksLocked();
        ++context.seekCount;
        context.basePts = target;
        context.pushedBytes = 0;
    }
    // A seek that did not start exact (a plain one that replaced an exact one still
    // decoding up to its target) must not keep the pictures hidden.
    if (!context.accurateSeekStarted.exchange(false, std::memory_order_acq_rel))
        player.video().setAccurateSeek(false);
    // Frames decoded before the seek would otherwise still be shown after it, and both decoders
    // would go on from data that does not precede the new packets.
    player.video().flushDecoder();
    player.audio().decoder().flush();
    // The old clock value belongs to sound from before the seek; it stays at zero until newly
    // handed-over sound moves it.
    player.sync().setAudioClock(0);
    engineLog(0, "%s current audio pts %lld \n", "[AVSYNC]", 0LL);
    context.send(VEL_MSG_SEEK_DONE, 0, 0);
}

void bufferingRecord(PlayerContext& context, mediaplayer& player, BufferingInfo* record)
{
    engineLog(0, "%s buffering = %d, latch[0] = %llu, latch[1] = %llu, num = %llu, den = %llu\n", kTag,
              static_cast<int>(record->buffering), static_cast<unsigned long long>(record->bufferedMs),
              static_cast<unsigned long long>(record->targetMs), static_cast<unsigned long long>(record->positionMs),
              static_cast<unsigned long long>(record->durationMs));
    if (!context.closing.load(std::memory_order_acquire)) {
        // The exchange makes the player hear of each change once although records keep coming:
        // buffering values 1, 1, 0, 0 give one bufferingStarted and one bufferingEnded. A 0 with
        // no start before it gives nothing.
        if (record->buffering != 0 && !context.bufferingShown.exchange(true, std::memory_order_acq_rel))
            player.bufferingStarted();
        else if (record->buffering == 0 && context.bufferingShown.exchange(false, std::memory_order_acq_rel))
            player.bufferingEnded();
    }
    // At the very end, say position 60000 of duration 60000, the flag keeps its last value. The
    // video thread does no work while it is 1, so a late buffering record must not stop the last
    // pictures from playing out. The host still gets the record below.
    if (record->positionMs != record->durationMs)
        context.buffering.store(record->buffering, std::memory_order_release);
    context.send(VEL_MSG_RECORDED_BUFFERING, reinterpret_cast<int64_t>(record), 0);
}

void rotation(PlayerContext& context, mediaplayer& player, int32_t angle)
{
    engineLog(2, "%s rotate %d \n", kTag, angle);
    context.rotation.store(angle, std::memory_order_release);
    // Quarter turns count in either direction, so -90 is treated like 90. Other angles, such as
    // 180, are only stored and reported.
    if (angle == 90 || angle == 270 || angle == -90 || angle == -270)
        player.video().setRotated(true);
    context.send(VEL_MSG_ROTATION, angle, angle);
}

// Kind 1 starts the exact seek, kind 2 brings one packet to decode on the way to the target, and
// kind 3 finishes. A packet may be null in kinds 2 and 3.
void accurateSeek(PlayerContext& context, mediaplayer& player, const hls::AccurateSeekProgress& progress)
{
    switch (progress.kind) {
    case 1:
        engineLog(2, "%s auccurate_seeking start.\n", kTag);
        // seekDone() takes this mark back with its exchange: while it is set, the pictures stay
        // hidden past the seek's completion until kind 3 shows them again.
        context.accurateSeekStarted.store(true, std::memory_order_release);
        player.video().setAccurateSeek(true);
        break;
    case 2:
        if (!progress.packet)
            break;
        // These packets arrive through the event, not through the video thread's pass, so the
        // decoder may not have been opened yet.
        player.openVideoDecoder(context);
        // Decoded up to the target so the first shown picture is exact; not shown.
        player.video().decoder().decode(*progress.packet);
        break;
    case 3:
        engineLog(2, "%s auccurate_seeking finish.\n", kTag);
        if (progress.packet)
            context.firstKeyPts.store(progress.packet->pts, std::memory_order_release);
        player.video().setAccurateSeek(false);
        break;
    default:
        break;
    }
}

// The event alone decides what `data` points at, so each cast here must match what the engine
// passes for that event. Events without a case are ignored.
void handle(PlayerContext& context, mediaplayer& player, int event, void* data)
{
    switch (event) {
    case hls::kEventStreamAdded:
        streamAdded(context, *static_cast<hls::StreamInfo*>(data));
        break;
    case hls::kEventSeekDone:
        seekDone(context, player, *static_cast<int64_t*>(data));
        break;
    case hls::kEventBuffering:
        bufferingRecord(context, player, static_cast<BufferingInfo*>(data));
        break;
    case hls::kEventEndedEarly:
        // Told once what was read has played out, as the playback's one ending.
        engineLog(2, "%s the input ended early \n", kTag);
        // Only a flag is set here; no message goes out from this event.
        context.endedEarly.store(true, std::memory_order_release);
        break;
    case hls::kEventProbeFailed: {
        const int32_t code = *static_cast<int32_t*>(data);
        context.send(VEL_MSG_RECORDED_PROBE_FAILED, code, code);
        break;
    }
    case hls::kEventInputReady:
        // Stored before the message, so a host that reacts to it at once finds the demuxer in
        // place. The packet hook loads the same pointer for kEventDemuxedPacket.
        context.demuxer.store(static_cast<AVFormatContext*>(data), std::memory_order_release);
        context.send(VEL_MSG_RECORDED_FORMAT_READY, 0, 0);
        break;
    case hls::kEventRotation:
        rotation(context, player, *static_cast<int32_t*>(data));
        break;
    case hls::kEventQueuesFlushed:
        engineLog(2, "Velplayer yuv queue release all buffer \n");
        // The flush empties the decoded-frame queue too, returning the frames to the pool.
        player.video().flushDecoder();
        break;
    case hls::kEventTooLarge:
        context.send(VEL_MSG_RECORDED_TOO_LARGE, 0, 0);
        break;
    case hls::kEventDownloaded:
        // Without a cache path there is no cache to finish, and the second test keeps a repeated
        // event from marking it again.
        if (!player.recordedStreamTexts().cachePath.empty() && !player.cacheFinished()) {
            engineLog(2, "%s video cache finish \n", kTag);
            player.setCacheFinished();
        }
        break;
    case hls::kEventNoAudio:
        engineLog(2, "%s no audio stream \n", kTag);
        player.sync().setNoAudioStream(true);
        break;
    case hls::kEventOpenFailed: {
        const int32_t code = *static_cast<int32_t*>(data);
        context.send(VEL_MSG_RECORDED_OPEN_FAILED, code, code);
        break;
    }
    case hls::kEventMediaInfo:
        engineLog(2, "%s got media info \n", kTag);
        player.setMediaInfo(*static_cast<VelMediaInfo*>(data));
        break;
    case hls::kEventPacketRead: {
        const auto* packet = static_cast<const MediaPacket*>(data);
        // Both video packet kinds count as video; everything else goes to the other side of the
        // bandwidth count.
        player.countBandwidth(packet->kind == kPacketVideo || packet->kind == kPacketHevc, packet->size);
        break;
    }
    case hls::kEventAccurateSeek:
        accurateSeek(context, player, *static_cast<hls::AccurateSeekProgress*>(data));
        break;
    case hls::kEventDemuxedPacket:
        player.runPacketHook(static_cast<AVPacket*>(data), context.demuxer.load(std::memory_order_acquire));
        break;
    default:
        break;
    }
}

}  // namespace

void onRecordedEngineEvent(void* user, int event, void* data)
{
    auto* contextHandle = static_cast<HlsHandle*>(user);
    if (!contextHandle)
        return;
    // Keeps the context from going away while the event is handled. get() may give null, which is
    // checked before each use.
    hls::HandleUser held(contextHandle);
    auto* context = held.get<PlayerContext>();
    // Comes before the cacheStopped test on purpose: a player whose events are being ignored must
    // still give up the ref held for the engine, or it would never be let go.
    if (event == hls::kEventFreed) {
        if (context)
            context->player->releaseEngineContextRef();
        return;
    }
    // Every other event needs the context; a stream nobody takes is let go of here.
    const bool ignored = !context || context->cacheStopped.load(std::memory_order_acquire) != 0;
    if (ignored) {
        if (event == hls::kEventStreamAdded) {
            const auto* info = static_cast<hls::StreamInfo*>(data);
            info->reader->release(info->stream);
        }
        return;
    }
    handle(*context, *context->player, event, data);
}

}  // namespace vel
