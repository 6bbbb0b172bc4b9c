// Video manager: packet intake, buffering decisions and the decode thread.
#include "video/video_manager.h"

#include "foundation/engine_log.h"
#include "player/velplayer.h"
#include "port/os_thread.h"
#include "port/tick_clock.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/pixdesc.h>
}

namespace vel {
namespace {

// Takes compressed packets from the input, decides when enough are cached, and decodes them on its
// own thread into the frame queue that the display side fetches from. pushPacket fills the packet
// queue and marks it buffered; run takes packets out, has them checked and decoded, and the
// decoder returns each picture through onDecodedFrame. Both sides share atomic flags for
// buffering, stopping and pool growth. Messages about pictures are held until the decode call is
// over. start and stop bracket all this: packets and pictures are refused unless the manager is
// running.
constexpr const char* kTag = "[VideoManager]";

}  // namespace

VideoManager::VideoManager(VideoPlayerLink& player) : player_(player)
{
    packets_.setArenaSize(kPacketArenaBytes);
}

VideoManager::~VideoManager()
{
    // Rendering ends first, since it works on this object. The decode thread must then be joined
    // here, because run uses members that are destroyed before the Thread base.
    output_.stopRender();
    stop();
}

// Acquires the packet arena, the frame pool, the decode thread and the renderer in that order, and
// each failure gives back what was acquired before it.
bool VideoManager::start()
{
    if (running_.load(std::memory_order_acquire))
        return true;
    bufferingStartPending_ = true;
    exiting_ = false;
    if (!packets_.createArena()) {
        engineLog(4, "%s VideoManager init packet queue fail\n", kTag);
        postMessage(VEL_MSG_VIDEO_START_FAILED, 0, 0);
        frames_.releasePool();
        return false;
    }
    dropUntilKey_ = false;
    buffered_ = false;
    displayNow_ = false;
    if (!frames_.createPool(kInitialPoolBytes)) {
        engineLog(4, "%s VideoManager init yuv queue fail\n", kTag);
        postMessage(VEL_MSG_VIDEO_START_FAILED, 0, 0);
        frames_.releasePool();
        packets_.clearAndRelease();
        return false;
    }
    // An earlier stop left the frame queue woken, and without this its consumers would no longer
    // wait for frames.
    frames_.reopen();
    decoder_.setSink(this);
    firstFrame_ = true;
    // Set before the thread starts, because onDecodedFrame refuses pictures while this is false; a
    // failed thread start takes it back.
    running_.store(true, std::memory_order_release);
    // The decode thread: started here, joined by stop().
    if (!comn::Thread::start()) {
        engineLog(4, "%s VideoManager cannot start its decode thread\n", kTag);
        running_.store(false, std::memory_order_release);
        frames_.releasePool();
        packets_.clearAndRelease();
        return false;
    }
    if (!output_.startRender()) {
        stop();
        return false;
    }
    engineLog(2, "%s VideoManager init ok\n", kTag);
    return true;
}

void VideoManager::stop()
{
    // Held to the end, so a display fetch either finishes before the teardown or begins after it.
    std::lock_guard lock(stopMutex_);
    // Ends the retry loops of pushPacket and onDecodedFrame and the wait in growPoolFor; the join
    // below would otherwise wait on a decode thread stuck in one of them.
    exiting_.store(true, std::memory_order_release);
    playbackRate_ = 1.0f;
    firstFrame_ = true;
    poolGrowthPending_ = false;
    frames_.wake();
    comn::Thread::stop();
    // The flush marks the next buffering start as pending only now: marked
    // before the join, a buffering decode thread would announce a start while stopping.
    flushDecoder();
    pacer_.dropHeld();
    decoder_.close();
    engineLog(2, "%s h264Decoder closed\n", kTag);
    // The exchange lets only the call that finds the manager running release the memory, so stop
    // can be called again or after a failed start.
    if (running_.exchange(false, std::memory_order_acq_rel)) {
        packets_.clearAndRelease();
        frames_.releasePool();
    }
    engineLog(2, "%s VideoManager uninit ok\n", kTag);
}

// Packets go before frames and the decoder's own state. The flags then put the path back to its
// state before the first picture, so that buffering and pacing begin anew. The buffered_ flag is
// left as it is.
void VideoManager::flushDecoder()
{
    engineLog(2, "%s VideoManager flushDecoder \n", kTag);
    packets_.clear();
    frames_.clear();
    decoder_.flush();
    bufferingStartPending_ = true;
    firstFrame_ = true;
    lastShownReset_ = true;
    metadata_.clearSei();
}

int32_t VideoManager::fetchDisplayFrame(VelVideoFrame& frame, FrameColour* colour)
{
    std::lock_guard lock(stopMutex_);
    return pacer_.fetch(frame, colour);
}

void VideoManager::postMessage(int64_t code, int64_t a1, int64_t a2)
{
    if (code == -800)
        engineLog(3, "%s:VELPLAYER_MSG_HW_DECODER_IS_NOT_SUPPORT\n", kTag);
    // The second argument is narrowed to 32 bits here, so larger values do not reach the player
    // whole.
    player_.notify(code, a1, static_cast<int32_t>(a2));
}

// Without stream parameters only the id is stored, and run opens the decoder when the first packet
// arrives. The pixel format name is then null, as it also is for a format FFmpeg does not know.
void VideoManager::setVideoCodec(int32_t codecId, const AVCodecParameters* stream)
{
    codecId_.store(codecId, std::memory_order_relaxed);
    if (stream)
        decoder_.openDecoder(codecId, stream);
    const char* pixelFormat = nullptr;
    if (stream)
        pixelFormat = av_get_pix_fmt_name(static_cast<AVPixelFormat>(stream->format));
    player_.setVideoCodecInfo(avcodec_get_name(static_cast<AVCodecID>(codecId)), pixelFormat);
}

// Tells whether pictures follow the audio clock. The answer can change from call to call, as it
// depends on the queues, the play mode and the end of the stream, so callers ask each time instead
// of keeping it.
bool VideoManager::hasAudioSync()
{
    if (player_.noAudioStream() || player_.streamType() == kStreamVideoOnly)
        return false;
    // The input ended and its sound was all taken: the clock stops with the
    // sound, so the last pictures keep their own pace.
    if (streamEnded_.load(std::memory_order_acquire) && player_.audioQueueEmpty())
        return false;
    // For previews, RTSP input or an empty audio queue, a video backlog of 200 ms or more means
    // waiting for sound would only let it grow.
    if ((player_.previewDurationMs() > 0 || player_.rtsp() || player_.audioQueueEmpty()) && packets_.span() > 199)
        return false;
    return (player_.playMode() & kPlayModeVideoClock) == 0;
}

bool VideoManager::startRule()
{
    if ((player_.playMode() & kPlayModePacing) == 0)
        return false;
    // In pacing mode the cache target is waived during the first three seconds of the player's
    // life, and for longer if its first buffering has not finished.
    return wallClockMs() - player_.creationTimeMs() < 3000 || !player_.firstBufferingDone();
}

void VideoManager::sendBufferingEnded()
{
    player_.bufferingEnded();
    postMessage(VEL_MSG_BUFFERING_END, 0, 0);
}

void VideoManager::sendBufferingStarted()
{
    player_.bufferingStarted();
    postMessage(VEL_MSG_BUFFERING_START, 0, 0);
}

int VideoManager::pushPacket(const MediaPacket& packet)
{
    if (exiting_ || !running_) {
        engineLog(1, "%s can not write packet to queue,hasExit=%d,hasInit=%d \n", kTag, exiting_ ? 1 : 0,
                  running_ ? 1 : 0);
        return 0;
    }
    metadata_.clearConnectInBackground();
    engineLog(0, "%s video packet pts = %lld size = %d audiotime = %lld \n", kTag, static_cast<long long>(packet.pts),
              packet.size, static_cast<long long>(player_.audioClockMs()));
    // A packet as large as the whole arena could never be stored, and the retry loop below would
    // not end.
    if (packet.size >= kPacketArenaBytes) {
        engineLog(3, "%s packet too large (%lld:%lld) \n", kTag, static_cast<long long>(packet.size),
                  static_cast<long long>(kPacketArenaBytes));
        return 0;
    }
    // A full queue blocks the caller here, which slows the input to the pace of decoding.
    while (!packets_.push(packet)) {
        // Stopping ends the retry too, or a stop could wait on a full queue forever.
        if (player_.closed() || exiting_)
            return 0;
        engineLog(1, "%s push video packet failed packet: %lld, seq: %d, key: %d audiotime : %lld \n", kTag,
                  static_cast<long long>(packet.pts), packet.sequence, packet.key,
                  static_cast<long long>(player_.audioClockMs()));
        sleepMs(10);
        // With 5000 ms or more queued, the decode thread is asked to skip to a later key frame.
        // The exchange logs this once per request.
        if (packets_.span() > 4999 && !dropUntilKey_.exchange(true))
            engineLog(2, "%s drop video packet start \n", kTag);
    }
    if (buffered_)
        return 0;

    const PlayerSettings settings = player_.settings();
    bool enough = false;
    if (!settings.cacheByPacketCount) {
        int64_t oldest = 0, newest = 0;
        packets_.ptsRange(oldest, newest);
        // With the oldest packet at 1000 and a target of 500, the cache is enough once a packet of
        // 1500 or later arrives.
        if (packet.pts >= oldest + player_.cacheTargetMs() || startRule()) {
            engineLog(2, "%s Video cache enough  duration = %lld size = %d \n", kTag,
                      static_cast<long long>(packet.pts - oldest), static_cast<int>(packets_.count()));
            enough = true;
        }
    } else if (packets_.count() >= settings.minCacheTime) {
        engineLog(2, "%s Video cache enough v2 \n", kTag);
        enough = true;
    }
    if (!enough)
        return 0;
    buffered_ = true;
    // Where sound drives the clock, the end of buffering is not announced from here.
    if (player_.liveKind() && (player_.streamType() == kStreamVideoOnly || !hasAudioSync()))
        sendBufferingEnded();
    // If the cache filled before run looked, the pending start is cancelled and no start is
    // announced after the end.
    bufferingStartPending_ = false;
    return 0;
}

bool VideoManager::takePacket(MediaPacket& packet, int32_t previewMs, bool& fromPreviewCache)
{
    fromPreviewCache = previewMs > 0;
    if (!fromPreviewCache)
        return packets_.pop(packet, 50);
    // Preview: the cached packets are replayed, so they stay queued.
    if (player_.previewSourceClosed() && previewIndex_ >= packets_.count() && previewIndex_ > 0) {
        previewIndex_ = 0;
        decoder_.flush();
        postMessage(VEL_MSG_PREVIEW_WRAPPED, 0, 0);
    }
    if (!packets_.peek(packet, 50, previewIndex_))
        return false;
    ++previewIndex_;
    return true;
}

// Setting an end arms a new report first; the release store makes sure that a thread seeing the
// end also sees the report armed.
void VideoManager::setStreamEnded(bool on)
{
    if (on)
        endReported_.store(false, std::memory_order_release);
    streamEnded_.store(on, std::memory_order_release);
}

// The exchange stands last in the condition, so the report is used up only when everything else
// has drained. run calls this before its waits and after each decoded packet.
void VideoManager::reportEndWhenDrained()
{
    // Once per end: the queue may already be empty when the end is set (a live
    // input read at its edge), and stays empty for every later look. The end
    // comes after the last picture was handed on and the sound was taken.
    if (streamEnded_.load(std::memory_order_acquire) && packets_.count() == 0 && frames_.size() == 0 &&
        !pacer_.frameInHand() && player_.audioQueueEmpty() &&
        !endReported_.exchange(true, std::memory_order_acq_rel))
        player_.notify(VEL_MSG_END_OF_STREAM, 0, 0);
}

// Called when no packet could be taken. It returns the path to buffering only if no decoded frame
// is left either; pushPacket marks it buffered again once the cache is refilled.
void VideoManager::noMorePackets()
{
    if (frames_.size() != 0 || !buffered_ || !player_.bufferingLogic())
        return;
    // In pacing mode above normal speed, an empty queue does not send the path back to buffering.
    if ((player_.playMode() & kPlayModePacing) && playbackRate_.load() > 1.0f)
        return;
    engineLog(2, "%s no more video packets\n", kTag);
    const bool videoOnly = player_.streamType() == kStreamVideoOnly;
    // Each time a video-only stream runs dry, it asks for a larger cache before playing on.
    if (videoOnly)
        player_.growCacheTarget();
    if (!streamEnded_ && player_.liveKind() && videoOnly)
        sendBufferingStarted();
    buffered_ = false;
}

void VideoManager::updateDisplayNow()
{
    const bool videoAlone = !hasAudioSync() || player_.streamType() == kStreamVideoOnly;
    if (!player_.rtsp() && !(videoAlone && (player_.playMode() & kPlayModeLateDrop)))
        return;
    const int64_t span = packets_.span();
    const int64_t late = player_.settings().lateDropTime;
    // The gap between the two limits stops the mode from flickering: with lateDropTime at 500 it
    // begins above 500 and ends only below 350.
    if (span > late) {
        if (!displayNow_.exchange(true))
            engineLog(2, "%s display video frame now \n", kTag);
    } else if (displayNow_ && span < (late <= 150 ? 150 : late - 150)) {
        displayNow_ = false;
        engineLog(2, "%s stop display video frame now \n", kTag);
    }
}

int VideoManager::run()
{
    engineLog(2, "%s videomanager run start %d \n", kTag, static_cast<int>(threadId()));
    previewIndex_ = 0;
    while (!stopRequested()) {
        // Looked at before any wait: a path that is buffering when its input
        // ends never takes another packet.
        reportEndWhenDrained();
        const int32_t previewMs = player_.previewDurationMs();
        const bool videoOnly = player_.streamType() == kStreamVideoOnly;
        const bool live = player_.liveKind();

        if (!player_.bufferingLogic()) {
            // No start is pending, so one may already have been announced; it is closed here
            // before the path counts as buffered for good.
            if (!buffered_ && !bufferingStartPending_) {
                engineLog(2, "%s send stop buffering msg \n", kTag);
                if (live && (videoOnly || !hasAudioSync()))
                    sendBufferingEnded();
            }
            buffered_ = true;
        }
        if (!buffered_ && bufferingStartPending_) {
            // Cleared before the message goes out, so each pending start is announced at most
            // once.
            bufferingStartPending_ = false;
            if (live && videoOnly)
                sendBufferingStarted();
            sleepMs(10);
            continue;
        }
        // Runs only while the player is buffering, when a jump forward does not cut into pictures
        // being played.
        if (dropUntilKey_ && player_.buffering()) {
            int dropped = 0;
            MediaPacket head;
            while (packets_.peek(head, 0, 0)) {
                // The first packet is dropped even if it is a key frame, or a queue starting with
                // one would never shrink. For key, delta, delta, key, three go and decoding
                // resumes at the second key, which needs no earlier picture. If no later key is
                // queued, the queue is emptied and the flag stays set for the next pass.
                if (dropped > 0 && head.key) {
                    engineLog(2, "%s drop video packet finish key(%lld) dropped (%d) \n", kTag,
                              static_cast<long long>(head.pts), dropped);
                    dropUntilKey_ = false;
                    break;
                }
                // The peek left the packet in the queue. This pop can still fail if a flush on
                // another thread emptied the queue in between.
                if (!packets_.pop(head, 0))
                    break;
                engineLog(1, "%s drop video packet (%lld) \n", kTag, static_cast<long long>(head.pts));
                packets_.freePayload(head.payload);
                ++dropped;
            }
        }
        // With audio sync the wait follows the player's buffering state, while a video-only stream
        // follows its own cache flag.
        if ((player_.buffering() && hasAudioSync()) || (videoOnly && !buffered_)) {
            sleepMs(30);
            continue;
        }

        MediaPacket packet;
        bool fromPreviewCache = false;
        if (!takePacket(packet, previewMs, fromPreviewCache)) {
            noMorePackets();
            continue;
        }
        updateDisplayNow();
        if (packet.kind == kPacketVideo || packet.kind == kPacketHevc)
            player_.countVideoPacket(packet.size, packet.pts);
        // Covers a codec set without stream parameters, for which setVideoCodec opened nothing.
        if (!decoder_.isOpen())
            decoder_.openDecoder(codecId_.load(std::memory_order_relaxed));
        if (metadata_.checkPacket(packet, codecId_.load(std::memory_order_relaxed), decoder_.framing()) < 0) {
            engineLog(1, "%s packet (%lld) check failed! \n", kTag, static_cast<long long>(packet.pts));
            // A popped payload belongs to this thread and must be freed on this path too; a
            // preview payload is still in the queue and will be replayed.
            if (!fromPreviewCache)
                packets_.freePayload(packet.payload);
            continue;
        }
        decodeOne(packet, fromPreviewCache);
        player_.setCurrentVideoTime(packet.pts);
        reportEndWhenDrained();
    }
    engineLog(2, "%s videomanager run exit %d\n", kTag, static_cast<int>(threadId()));
    return 0;
}

// Waits until fewer than five frames are queued, so a slow display holds back decoding. When
// exiting, decoding is skipped but the payload is still freed, unless it belongs to the preview
// cache.
void VideoManager::decodeOne(MediaPacket& packet, bool keepPayload)
{
    while (frames_.size() >= kMaxQueuedFrames && !stopRequested() && !exiting_)
        sleepMs(10);
    if (!exiting_)
        decoder_.decode(packet);
    if (!keepPayload) {
        engineLog(0, "%s release packet %lld \n", kTag, static_cast<long long>(packet.pts));
        packets_.freePayload(packet.payload);
    }
}

bool VideoManager::rebuildPool()
{
    // onDecodedFrame stores the size before it asks for growth, so this already is the size of the
    // picture that did not fit.
    const int32_t width = lastWidth_.load();
    const int32_t height = lastHeight_.load();
    if (width <= 0 || height <= 0) {
        engineLog(3, "%s realloc failed as width or height error \n", kTag);
        return false;
    }
    const int64_t bytes = VideoFrameQueue::poolBytesFor(width, height);
    engineLog(2, "%s yuv queue need relloc(%lld MB)\n", kTag, static_cast<long long>(bytes / VideoFrameQueue::kMiB));
    if (!frames_.rebuildPool(bytes)) {
        engineLog(4, "%s yuv realloc failed \n", kTag);
        return false;
    }
    // Cleared only once the new pool exists, because this is what lets the decode thread continue
    // in growPoolFor.
    poolGrowthPending_ = false;
    return true;
}

bool VideoManager::growPoolFor(const VelVideoFrame& frame)
{
    const int64_t needed = VideoFrameQueue::poolBytesFor(frame.width, frame.height);
    const int64_t now = frames_.poolBytes();
    // The initial 16 MiB hold 1920x1080, which needs 12 MiB, while 3840x2160 needs 48 MiB and has
    // to grow.
    if (needed <= now)
        return true;
    engineLog(2, "%s yuv_size(%lld) > yuv_size_now(%lld) m_bFirstVideoFrame:%d m_shouldYUVBufferRealloc:%d\n", kTag,
              static_cast<long long>(needed / VideoFrameQueue::kMiB), static_cast<long long>(now / VideoFrameQueue::kMiB),
              firstFrame_ ? 1 : 0, poolGrowthPending_ ? 1 : 0);
    // No picture has been shown since the start or the last flush, so the decode thread need not
    // wait for the display and rebuilds the pool itself.
    if (firstFrame_)
        return rebuildPool();
    // The display side owns the held frame, so it rebuilds the pool once the
    // queue has drained; this thread waits for that.
    poolGrowthPending_ = true;
    while (poolGrowthPending_) {
        if (exiting_ || stopRequested() || player_.closed())
            return false;
        // Going to the background ends the wait, and this picture is given up.
        if (background_) {
            engineLog(2, "%s background drop video frame %lld \n", kTag, static_cast<long long>(frame.pts));
            return false;
        }
        sleepMs(20);
    }
    return true;
}

// Called from within a decode call. It may block for a long time on pool growth, a full pool or
// the audio clock, so each of its waits also ends on stop or close. False means the picture was
// refused or given up.
bool VideoManager::onDecodedFrame(const VelVideoFrame& decoded, const FrameColour& colour)
{
    if (exiting_ || !running_ || decoded.pts == -1)
        return false;
    // True is returned although nothing is queued: the picture served only as a reference for
    // those after it.
    if (accurateSeek_.load(std::memory_order_acquire)) {
        engineLog(0, "%s frame %lld before the seek target not shown \n", kTag, static_cast<long long>(decoded.pts));
        return true;
    }
    VelVideoFrame frame = decoded;
    if (frame.width != lastWidth_ || frame.height != lastHeight_) {
        lastWidth_ = frame.width;
        lastHeight_ = frame.height;
        holdMessage(VEL_MSG_PICTURE_SIZE_CHANGED, frame.sarNum, frame.sarDen);
        // With half display, 3840x1080 is reported as 1920x1080, and as 1080x1920 if rotated too.
        // The stored size and the pool size stay those of the full picture.
        int32_t displayWidth = halfDisplay_ ? frame.width / 2 : frame.width;
        int32_t displayHeight = frame.height;
        if (rotated_)
            std::swap(displayWidth, displayHeight);
        holdMessage(VEL_MSG_DISPLAY_SIZE, displayWidth, displayHeight);
        player_.setVideoSize(frame.width, frame.height);
        if (!ownsExternalBuffer(frame.kind) && !growPoolFor(frame))
            return false;
        engineLog(2, "%s:VELPLAYER_MSG_VIDEO_SIZE_CHANGE\n", kTag);
    }

    metadata_.takePendingTimes(frame);
    if (!background_) {
        // A push fails while the pool has no room, and trying again gives the display time to
        // release blocks.
        while (!frames_.push(frame, colour)) {
            if (exiting_ || player_.closed() || stopRequested())
                return false;
            engineLog(1, "%s video manager frame push failed,width = %d,height = %d queuesize = %d \n", kTag,
                      frame.width, frame.height, static_cast<int>(frames_.size()));
            sleepMs(10);
        }
    } else {
        engineLog(1, "%s drop video frame  timestamp = %lld \n", kTag, static_cast<long long>(frame.pts));
        // With no display to hold back decoding, the audio clock does it: the thread waits until
        // the sound reaches the dropped picture's time, so packets are not used up too fast.
        while (background_ && player_.audioClockMs() < frame.pts && !exiting_ && !stopRequested() &&
               !player_.closed())
            sleepMs(10);
    }
    holdMessage(VEL_MSG_VIDEO_FRAME_QUEUED, frame.pts, 0);
    player_.setCurrentVideoTime(frame.pts);
    return true;
}

// Posting at once would call the player while the decoder's lock is held, and a handler that needs
// the decoder could then deadlock.
void VideoManager::holdMessage(int64_t code, int64_t a1, int64_t a2)
{
    heldMessages_.push({code, a1, a2});
}

void VideoManager::onDecodeFinished()
{
    heldMessages_.drain([this](const HeldMessage& message) { postMessage(message.code, message.a1, message.a2); });
}

}  // namespace vel
