// Video playback thread: keep a few decoded frames ready, decide the end of the video.
#include "recorded_player/recorded_video_thread.h"

#include "foundation/engine_log.h"
#include "recorded_player/mediaplayer.h"
#include "recorded_player/player_context.h"
#include "video/skip_level.h"
#include "video/video_manager.h"

namespace vel {
namespace {

constexpr const char* kTag = "[MediaPlayer]";
constexpr size_t kEnoughFrames = 3;
constexpr size_t kEnoughFramesFast = 8;
constexpr int kMaxDrainSteps = 50;
// A decoder that gives no picture from this many packets over this much of
// the stream (several key frame intervals) cannot decode the video: it is told
// as a failure instead of playing on frozen.
constexpr int kPacketsWithoutPicture = 100;
constexpr int64_t kMsWithoutPicture = 4000;

}  // namespace

RecordedVideoThread::RecordedVideoThread(HlsHandle* contextHandle, mediaplayer& player)
    : RecordedPlaybackThread(contextHandle, player, "looper_video exit as mediaplayer exit")
{
}

void RecordedVideoThread::end(PlayerContext& context)
{
    context.releaseStream(true);
}

size_t RecordedVideoThread::displayDepth()
{
    const size_t depth = player_.video().frames().size();
    if (player_.playBackRate() > 1.0f && depth < kEnoughFramesFast)
        return 0;
    return depth;
}

int64_t RecordedVideoThread::pass(PlayerContext& context)
{
    const bool force = player_.forceOneFrame();
    if ((context.pausedNow() && !force) || context.buffering.load(std::memory_order_acquire) == 1 ||
        player_.seekWaiting())
        return 40;
    if (force)
        engineLog(1, "%s vtb force one video frame\n", kTag);
    const StreamHold stream(context, true);
    if (!stream) {
        context.videoEnded.store(true, std::memory_order_release);
        return 20;
    }
    player_.openVideoDecoder(context);
    const int result = step(context, *stream);
    if (result == -1) {
        videoEnded(context);
        return 20;
    }
    if (result == 50)
        return 20;
    // Nothing queued yet: wait a step instead of asking the queue again at once.
    return result == 0 ? 10 : 0;
}

int RecordedVideoThread::step(PlayerContext& context, const AnnouncedStream& stream)
{
    const size_t depth = displayDepth();
    const bool force = player_.forceOneFrame();
    if (depth >= kEnoughFrames && !force)
        return 50;
    if (force && depth > 0) {
        engineLog(1, "%s vtb reset force one frame flag \n", kTag);
        player_.clearForceOneFrame();
    }
    MediaBuffer list{};
    list.next = list.prev = &list;
    const int result = stream.ops->read(stream.info.stream, 0, &list);
    VideoManager& video = player_.video();
    while (list.next != &list) {
        MediaBuffer* buffer = list.next;
        buffer->prev->next = buffer->next;
        buffer->next->prev = buffer->prev;
        context.videoEnded.store(false, std::memory_order_release);
        const MediaPacket& packet = *hls::packetOf(buffer);
        // Looked at before the decoder sees it: fed to the old codec's decoder,
        // the new codec's first pictures (and the parameter sets they came
        // with) would be lost, and with them everything up to the next ones.
        if (player_.followVideoCodec(context, packet) == 1) {
            // The demuxer still cuts the stream as the codec it began with.
            video.decoder().recutPackets();
            changedWithoutPicture_ = true;
        }
        // Only the SEI is looked at, and only when the host asked for it: the
        // playback has its own ending, and the live units mean nothing here.
        video.metadata().parseSei(packet, video.codecId(), video.decoder().framing());
        countPictures(context, packet, video.decoder().decode(packet));
        buffer->ops->free(buffer);
    }
    return result;
}

void RecordedVideoThread::countPictures(PlayerContext& context, const MediaPacket& packet, int decoded)
{
    lastPacketPts_ = packet.pts;
    if (decoded > 0)
        changedWithoutPicture_ = false;
    // At the highest skip level only intra pictures are decoded, which may be far apart.
    if (decoded > 0 || player_.video().decoder().currentLevel() >= kSkipLevel5) {
        withoutPicture_ = 0;
        return;
    }
    if (withoutPicture_++ == 0)
        withoutPictureSincePts_ = packet.pts;
    if (withoutPicture_ < kPacketsWithoutPicture || packet.pts - withoutPictureSincePts_ < kMsWithoutPicture)
        return;
    if (!player_.videoUndecodable())
        engineLog(4, "%s the video does not decode: no picture from %d packets over %lld ms \n", kTag,
                  withoutPicture_, static_cast<long long>(packet.pts - withoutPictureSincePts_));
    player_.videoCannotBeDecoded(context);
}

void RecordedVideoThread::endsWithoutPicture(PlayerContext& context)
{
    // The rule above waits for many packets; at the end there are no more, and a
    // last part that gave no picture over as long, or none since the codec
    // changed, is not a normal end over a frozen picture.
    const bool longRun = withoutPicture_ > 0 && lastPacketPts_ - withoutPictureSincePts_ >= kMsWithoutPicture;
    if (!longRun && !changedWithoutPicture_)
        return;
    if (!player_.videoUndecodable())
        engineLog(4, "%s the video ends without a picture from its last %d packets over %lld ms%s \n", kTag,
                  withoutPicture_, static_cast<long long>(lastPacketPts_ - withoutPictureSincePts_),
                  changedWithoutPicture_ ? ", none since its codec changed" : "");
    player_.videoCannotBeDecoded(context);
}

void RecordedVideoThread::videoEnded(PlayerContext& context)
{
    if (context.videoEnded.load(std::memory_order_acquire) || !context.audioEnded.load(std::memory_order_acquire))
        return;
    if (context.flushPending.exchange(false, std::memory_order_acq_rel)) {
        // The decoder still holds the last pictures (reordering delay): drain it.
        FFmpeg_VideoDecoder& decoder = player_.video().decoder();
        int drained = 0;
        int pictures = 0;
        for (int produced; drained < kMaxDrainSteps && (produced = decoder.decode(MediaPacket{})) >= 0; ++drained)
            pictures += produced;
        engineLog(2, "%s flush video frames %d \n", kTag, drained);
        // Held back for their order, they are pictures of the codec changed to;
        // they say nothing of the packets that gave none (an old decoder keeps
        // its last pictures when fed another codec's).
        if (pictures > 0)
            changedWithoutPicture_ = false;
        endsWithoutPicture(context);
    }
    if (displayDepth() != 0)
        return;
    // Marked first: a host asking for the position on hearing the end gets the duration.
    context.videoEnded.store(true, std::memory_order_release);
    context.endPlayback();
}

}  // namespace vel
