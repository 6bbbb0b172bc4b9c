// The recorded-stream player: play, close and the operations over its engine.
#include "recorded_player/mediaplayer.h"

#include "audio/audio_manager.h"
#include "audio/audio_render_sdl.h"
#include "foundation/engine_log.h"
#include "port/tick_clock.h"
#include "recorded_player/player_context.h"
#include "recorded_player/recorded_audio_thread.h"
#include "recorded_player/recorded_events.h"
#include "recorded_player/recorded_video_thread.h"
#include "recorded_player/vel_packet_hook.h"
#include "video/annexb_codec_probe.h"
#include "video/video_manager.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include <algorithm>
#include <functional>

namespace vel {
namespace {

// Ties one recorded-stream engine to the playback threads and message target of one player.
// Playing builds a context handle, starts the audio and video threads on it, then opens,
// configures and starts the engine; closing undoes this in an order that keeps each part alive
// while others use it. playLock_ serialises play and close, while handlesMutex_ guards just the
// two handle pointers and is held briefly. The other operations therefore borrow a counted
// reference to the engine or context first and work outside that lock, so they can run beside a
// close. A failed start goes through the same close path.
constexpr const char* kTag = "[MediaPlayer]";

// The engine's C interface takes null for a text that is not set. The pointer lasts only as long
// as the string it came from.
const char* textOrNull(const std::string& text)
{
    return text.empty() ? nullptr : text.c_str();
}

}  // namespace

mediaplayer::EngineRef::~EngineRef()
{
    if (handle_)
        hls::dropRef(handle_);
}

mediaplayer::mediaplayer(const char* url, void* opaqueA, int64_t startPositionMs, void* opaqueB, void* opaqueC,
                         int32_t accurateStart)
    : Velplayer(false, nullptr),
      opaqueA_(opaqueA),
      startPositionMs_(startPositionMs),
      opaqueB_(opaqueB),
      opaqueC_(opaqueC),
      accurateStart_(accurateStart)
{
    if (!url) {
        engineLog(4, "%s url is nil \n", kTag);
        // A std::string cannot be assigned from null, so a fixed text takes its place.
        url = "Tarn";
    }
    url_ = url;
}

mediaplayer::~mediaplayer()
{
    // Closes the engine and joins the playback threads while this object is whole.
    shutdown();
}

// The reference is taken under the lock that closeUnlocked uses to clear engine_, so the handle
// cannot go away between reading the pointer and counting it. The result is empty when no engine
// is open.
mediaplayer::EngineRef mediaplayer::engine()
{
    std::lock_guard lock(handlesMutex_);
    if (engine_)
        hls::addRef(engine_);
    return EngineRef(engine_);
}

// Runs `use` on the context and returns true, or returns false without calling it when there is no
// context. The reference keeps the handle itself, and HandleUser keeps its target. handlesMutex_
// is already released when `use` runs, so `use` may call methods that take it.
bool mediaplayer::withContext(const std::function<void(PlayerContext&)>& use)
{
    HlsHandle* handle;
    {
        std::lock_guard lock(handlesMutex_);
        handle = context_;
        if (handle)
            hls::addRef(handle);
    }
    if (!handle)
        return false;
    // The inner block ends the use of the target before the reference is dropped; the other way
    // round, `held` could touch a handle already freed.
    bool used = false;
    {
        hls::HandleUser held(handle);
        if (auto* context = held.get<PlayerContext>()) {
            use(*context);
            used = true;
        }
    }
    hls::dropRef(handle);
    return used;
}

bool mediaplayer::seekWaiting()
{
    const EngineRef handle = engine();
    return handle && hls_seek_wait(handle.get()) == 1;
}

bool mediaplayer::engineHasStream()
{
    const EngineRef handle = engine();
    return handle && hls_has_stream(handle.get()) == 1;
}

void mediaplayer::setAudioFormat(int32_t sampleRate, int32_t channels)
{
    audioSampleRate_.store(sampleRate, std::memory_order_release);
    audioChannels_.store(channels, std::memory_order_release);
}

void mediaplayer::releaseEngineContextRef()
{
    // The exchange gives the pointer to one caller only, so the reference is dropped once even if
    // this runs again.
    if (HlsHandle* handle = engineContextRef_.exchange(nullptr, std::memory_order_acq_rel))
        hls::dropRef(handle);
}

// Does nothing when a decoder is open, the video was found undecodable, or no video stream is
// announced yet, so it can be called repeatedly.
void mediaplayer::openVideoDecoder(PlayerContext& context)
{
    std::lock_guard lock(decoderLock_);
    if (video().decoder().isOpen() || videoUndecodable_.load(std::memory_order_acquire))
        return;
    AnnouncedStream stream;
    if (!context.stream(true, stream))
        return;
    // Without a demuxer stream there are no parameters, and the decoder is chosen by codec id
    // alone.
    const AVCodecParameters* parameters =
        stream.decoderInput && stream.decoderInput->nb_streams > 0 ? stream.decoderInput->streams[0]->codecpar : nullptr;
    video().setVideoCodec(stream.info.codecId, parameters);
    // Gives back the stream reference obtained above, after the parameters have been used.
    stream.ops->release(stream.info.stream);
}

// Returns 0 when the decoder in place fits the packet, 1 when a decoder for a new codec was
// opened, and -1 when the video cannot be decoded. Only H.264 and HEVC with start codes are
// probed.
int mediaplayer::followVideoCodec(PlayerContext& context, const MediaPacket& packet)
{
    if (videoUndecodable_.load(std::memory_order_acquire))
        return -1;
    const int32_t current = video().codecId();
    // Length-prefixed units (a file's track) hold one codec, and may look like start codes.
    if ((current != AV_CODEC_ID_H264 && current != AV_CODEC_ID_HEVC) || video().decoder().framing().lengthPrefixed())
        return 0;
    const int32_t found = probeAnnexBCodec(packet);
    if (found == AV_CODEC_ID_NONE || found == current)
        return 0;
    engineLog(2, "%s the video changes from %s to %s at %lld \n", kTag, avcodec_get_name(static_cast<AVCodecID>(current)),
              avcodec_get_name(static_cast<AVCodecID>(found)), static_cast<long long>(packet.pts));
    // The old codec's last pictures wait in its decoder for their display order.
    video().decoder().decode(MediaPacket{});
    {
        // Close, codec change and open happen under one lock; otherwise openVideoDecoder could
        // find the decoder closed in between and open it itself.
        std::lock_guard lock(decoderLock_);
        video().decoder().close();
        video().setVideoCodec(found);
        if (video().decoder().openDecoder(found))
            return 1;
    }
    engineLog(4, "%s the video's new codec cannot be decoded \n", kTag);
    // Sent after the decoder's lock: the host may call into the player from it.
    videoCannotBeDecoded(context);
    return -1;
}

void mediaplayer::videoCannotBeDecoded(PlayerContext& context)
{
    // Only the first caller gets past the exchange, so the host hears of the failure once.
    if (videoUndecodable_.exchange(true, std::memory_order_acq_rel))
        return;
    // Marks the end as reported before the failure goes out, so that the failure is the last word
    // on this playback.
    context.endSent.store(true, std::memory_order_release);
    context.send(VEL_MSG_RECORDED_PROBE_FAILED, hls::kUndecodableVideo, hls::kUndecodableVideo);
}

void mediaplayer::runPacketHook(AVPacket* packet, const AVFormatContext* demuxer)
{
    if (!packet)
        return;
    const auto [callback, user] = packetHook();
    const char* formatName = demuxer && demuxer->iformat ? demuxer->iformat->name : nullptr;
    // Stays at none when there is no demuxer or the packet's index lies outside its streams; the
    // hook still runs then.
    int32_t codecId = AV_CODEC_ID_NONE;
    // Event 17 comes from the engine's reading thread, the only writer of its demuxer.
    if (demuxer && packet->stream_index >= 0 && static_cast<unsigned>(packet->stream_index) < demuxer->nb_streams)
        codecId = demuxer->streams[packet->stream_index]->codecpar->codec_id;
    // The pass is held until the hook returns, and without one the hook is skipped.
    const CallbackGate::Pass pass(&callbackGate());
    if (pass)
        runVelPacketHook(packet, codecId, formatName, callback, user);
}

// Returns 0 without starting anything once closing_ is set. closeUnlocked sets it after a failed
// start too, so a new attempt on the same object does nothing. VEL_ERR_ALREADY_OPEN means an
// engine is already running.
int64_t mediaplayer::playAgent()
{
    std::lock_guard lock(playLock_);
    if (closing_.load(std::memory_order_acquire))
        return 0;
    {
        std::lock_guard handles(handlesMutex_);
        if (engine_)
            return VEL_ERR_ALREADY_OPEN;
    }
    HlsHandle* contextHandle = makePlayerContextHandle(this);
    if (!contextHandle)
        return VEL_ERR_UNKNOWN_HANDLE;
    {
        // Published before the threads start, so withContext already works for whatever they call.
        std::lock_guard handles(handlesMutex_);
        context_ = contextHandle;
    }
    // The threads start before the engine is opened, so its streams find their readers waiting.
    audioThread_ = std::make_unique<RecordedAudioThread>(contextHandle, *this);
    bool started = audioThread_->start();
    if (started && streamType() != kStreamAudioOnly) {
        videoThread_ = std::make_unique<RecordedVideoThread>(contextHandle, *this);
        // seekTo asks for this flag: with an audio-only stream no video thread exists that could
        // report its end again.
        hasVideoThread_.store(true, std::memory_order_release);
        started = videoThread_->start();
    }
    if (!started) {
        engineLog(4, "%s playback threads could not start \n", kTag);
        // playLock_ is already held here, so closeFile, which locks it, cannot be called.
        closeUnlocked();
        return VEL_ERR_UNKNOWN_HANDLE;
    }
    // A callback set before play could not reach a context that did not exist yet; it is copied
    // over here.
    auto* context = static_cast<PlayerContext*>(contextHandle->target.load(std::memory_order_acquire));
    const auto [callback, user] = messageTarget();
    if (callback)
        context->setMessageTarget(callback, user);
    return openEngine(contextHandle);
}

// The order matters: hls_open makes the handle, the key and packet hook are given to it, and
// hls_setting then starts the engine's thread. On failure closeUnlocked takes down the threads and
// context made by playAgent.
int64_t mediaplayer::openEngine(HlsHandle* contextHandle)
{
    RecordedStreamTexts texts;
    std::string sessionId;
    if (!closed()) {
        texts = recordedStreamTexts();
        sessionId = sid();
    }
    // The engine's events hold their own ref on the context handle.
    hls::addRef(contextHandle);
    // Stored before hls_open so that closeUnlocked finds and drops the reference if opening fails.
    engineContextRef_.store(contextHandle, std::memory_order_release);
    HlsHandle* handle = hls_open(url_.c_str(), &onRecordedEngineEvent, contextHandle, startPositionMs_, accurateStart_,
                                 textOrNull(sessionId), textOrNull(texts.referer), textOrNull(texts.headers));
    if (!handle) {
        engineLog(4, "%s hls_open failed \n", kTag);
        closeUnlocked();
        return VEL_ERR_WRONG_KIND;
    }
    {
        // From here on seeks, position queries and the other operations reach the engine.
        std::lock_guard handles(handlesMutex_);
        engine_ = handle;
    }
    {
        // A key given before play was kept in key_; it has to reach the engine before its thread
        // starts reading.
        std::lock_guard keyLock(keyMutex_);
        if (!key_.empty())
            hls_set_decrypt_key(handle, key_.c_str(), keyType_);
    }
    // A hook set before play takes effect with the engine.
    if (packetHook().first)
        hls_set_velpacket_callback(handle, 1);
    const PlayerSettings s = settings();
    void* thread = hls_setting(handle, s.roveve_skip_detect_fullstreaminfo, s.roveve_buffering_first,
                               s.roveve_buffering_max_time, textOrNull(texts.cachePath), texts.readLimit,
                               texts.maxCacheFileSize, s.roveve_reopen_time, s.roveve_use_hls_discontinuity,
                               s.useIpv4, sharedStreamId_.load(), sharedMaster_.load(), sharedSource_.load());
    if (!thread) {
        engineLog(4, "%s hls_setting could not start the engine \n", kTag);
        closeUnlocked();
        return VEL_ERR_WRONG_KIND;
    }
    return 0;
}

// Closing again is harmless: the threads and handles are null by then and each step is skipped.
int64_t mediaplayer::closeFile()
{
    std::lock_guard lock(playLock_);
    closeUnlocked();
    return 0;
}

// The caller holds playLock_. The threads are joined first because they use the context and
// engine; then the engine is closed, and only after that is the context handle, to which its
// events point, given up.
void mediaplayer::closeUnlocked()
{
    closing_.store(true, std::memory_order_release);
    HlsHandle* contextHandle;
    {
        std::lock_guard handles(handlesMutex_);
        contextHandle = context_;
    }
    if (contextHandle) {
        // This player still holds the handle's first user: the context is there.
        auto* context = static_cast<PlayerContext*>(contextHandle->target.load(std::memory_order_acquire));
        // Tells the playback threads to leave before they are joined below.
        if (context)
            context->closing.store(1, std::memory_order_release);
    }
    if (audioThread_) {
        engineLog(2, "%s pthread_join tid %u start \n", kTag, audioThread_->threadId());
        const uint32_t tid = audioThread_->threadId();
        audioThread_->stop();
        engineLog(2, "%s pthread_join tid %u end \n", kTag, tid);
        audioThread_.reset();
    }
    if (videoThread_) {
        const uint32_t tid = videoThread_->threadId();
        engineLog(2, "%s pthread_join tid_vid %u start \n", kTag, tid);
        videoThread_->stop();
        engineLog(2, "%s pthread_join tid_vid %u end \n", kTag, tid);
        videoThread_.reset();
    }
    {
        std::lock_guard handles(handlesMutex_);
        // withContext finds nothing from now on. The handle stays open through the local pointer
        // until the engine is closed.
        context_ = nullptr;
    }
    // Cleared after the audio thread is joined, so that thread cannot put sound back into the
    // queue.
    audio().queue().clear();
    engineLog(2, "%s clear all audio buffers \n", "[AudioManager]");
    HlsHandle* engineHandle;
    {
        std::lock_guard handles(handlesMutex_);
        engineHandle = engine_;
        // Taken out before closing, so engine() hands out no new references while calls already
        // holding one finish with theirs.
        engine_ = nullptr;
    }
    if (engineHandle) {
        engineLog(2, "%s hls abort \n", kTag);
        hls_abort(engineHandle);
        hls_close(engineHandle);
    }
    // The engine is closed: no event can come any more.
    releaseEngineContextRef();
    if (contextHandle)
        hls::closeHandle(contextHandle);
}

// The base class keeps the target for a later play; a context that exists already gets it at once.
int64_t mediaplayer::setMsgCallBack(VelMsgCallback callback, int64_t user)
{
    Velplayer::setMsgCallBack(callback, user);
    withContext([&](PlayerContext& context) { context.setMessageTarget(callback, user); });
    return 0;
}

// Returns 0 also for a seek that is ignored or refused, so 0 does not promise a jump; a refusal by
// the engine arrives as VEL_MSG_SEEK_DONE with -1. Only a player without engine or context gets
// VEL_ERR_NOT_OPEN.
int64_t mediaplayer::seekTo(uint32_t positionMs, uint32_t accurate)
{
    if (!recordedStreamTexts().cachePath.empty()) {
        engineLog(2, "%s can not seek as caching the video now \n", kTag);
        return 0;
    }
    const EngineRef handle = engine();
    // The empty function merely tests that a context exists, before the engine is asked to move.
    if (!handle || !withContext([](PlayerContext&) {}))
        return VEL_ERR_NOT_OPEN;
    int64_t target = positionMs;
    int64_t current = 0;
    int64_t duration = 0;
    // Past the end is the end: the engine plays its last second.
    if (hls_pos_get(handle.get(), &current, &duration) == 0 && duration > 0 && target > duration) {
        engineLog(2, "%s seek to %u past the duration %lld goes to the end \n", kTag, positionMs,
                  static_cast<long long>(duration));
        target = duration;
    }
    if (hls_seek(handle.get(), target, static_cast<int32_t>(accurate)) != 0) {
        // The host waits for the seek's outcome: it hears of the refusal, and
        // playback keeps the state it had (an end already reported stays reported).
        engineLog(3, "%s seek to %u refused by the engine \n", kTag, positionMs);
        withContext([](PlayerContext& context) { context.send(VEL_MSG_SEEK_DONE, -1, -1); });
        return 0;
    }
    withContext([this](PlayerContext& context) {
        context.audioEnded.store(false, std::memory_order_release);
        // Without a video thread nothing would set videoEnded again, and position() waits for both
        // flags before it reports completion.
        if (hasVideoThread())
            context.videoEnded.store(false, std::memory_order_release);
        // Playing on from the new place ends once more, with its last pictures drained.
        context.endSent.store(false, std::memory_order_release);
        context.endedEarly.store(false, std::memory_order_release);
        // Drops the lower bound left by an earlier exact seek, which position() would otherwise
        // apply to the new place.
        context.firstKeyPts.store(-1, std::memory_order_release);
        context.flushPending.store(true, std::memory_order_release);
    });
    forceOneFrame_.store(true, std::memory_order_release);
    return 0;
}

// Packs two 32-bit values: position in the high half, duration in the low half, both in
// milliseconds. Position 5000 of 60000 is 5000 shifted left by 32, plus 60000. Without an engine
// the result is 0.
int64_t mediaplayer::position()
{
    const EngineRef handle = engine();
    if (!handle)
        return 0;
    int64_t position = 0;
    int64_t duration = 0;
    if (hls_pos_get(handle.get(), &position, &duration) != 0)
        return 0;
    bool bothEnded = false;
    withContext([&](PlayerContext& context) {
        int64_t firstKey = context.firstKeyPts.load(std::memory_order_acquire);
        // After an exact seek the position does not fall below the first shown picture.
        if (firstKey >= 0) {
            // With a first picture at 12000, an engine position of 11800 reads as 12000. Once the
            // engine reaches 12000 the bound is removed, but only if it still holds the value read
            // above, so one set meanwhile survives.
            if (position < firstKey)
                position = firstKey;
            else
                context.firstKeyPts.compare_exchange_strong(firstKey, -1);
        }
        bothEnded =
            context.videoEnded.load(std::memory_order_acquire) && context.audioEnded.load(std::memory_order_acquire);
    });
    // An unknown duration (-1) bounds nothing and reads as 0: neither half of
    // the packed value may read as all ones.
    if (duration > 0)
        position = std::min(position, duration);
    if (bothEnded && duration > 0) {
        engineLog(1, "%s video play complete \n", kTag);
        // The last packets begin before the stream's end, so the engine's position may stop short;
        // a finished playback reads as exactly the duration.
        position = duration;
    }
    position = std::max<int64_t>(position, 0);
    duration = std::max<int64_t>(duration, 0);
    return static_cast<int64_t>((static_cast<uint64_t>(position) << 32) | (static_cast<uint64_t>(duration) & 0xFFFFFFFFu));
}

// Also serves to play on. At tick 1000, a value of 0xFFFFFFFF wraps to 999 and pauses until
// resumed, 500 gives 1500 and holds playback for half a second with the state still playing, and 0
// continues at once. Returns 1 when applied.
int64_t mediaplayer::pause(uint32_t milliseconds, uint32_t withAudio)
{
    if (closed())
        return VEL_ERR_NOT_OPEN;
    int64_t result = VEL_ERR_NOT_OPEN;
    withContext([&](PlayerContext& context) {
        const uint32_t now = tickMs();
        const uint32_t resume = now + milliseconds;
        // The 32-bit resume time wraps below now for long pauses (0xFFFFFFFF always does).
        const bool untilResumed = resume < now;
        int32_t current = state();
        const int32_t wanted = untilResumed ? kPlayerPaused : kPlayerPlaying;
        // A failed exchange reloads `current`, so the loop tries again with the fresh state and
        // stops if the player was closed meanwhile; a closed state is never overwritten.
        while (current != kPlayerClosed &&
               !state_.compare_exchange_weak(current, wanted, std::memory_order_acq_rel)) {
        }
        if (current == kPlayerClosed)
            return;
        auto output = AudioRenderSdl::instance();
        if (untilResumed) {
            if (withAudio)
                output->pauseAll();
            context.pauseUntil.store(PlayerContext::kPausedUntilResumed, std::memory_order_release);
        } else {
            if (withAudio && output->isOpen() && output->isPaused())
                output->resume();
            // Kept on the monotonic clock rather than the wrapping 32-bit tick used for the test
            // above.
            context.pauseUntil.store(monotonicMs() + milliseconds, std::memory_order_release);
        }
        result = 1;
    });
    return result;
}

int64_t mediaplayer::setVelPacketCallBack(VelPacketCallback callback, int64_t user)
{
    Velplayer::setVelPacketCallBack(callback, user);
    // Turns the engine's packet events on only while there is a callback. Without an engine the
    // stored callback is enough, since openEngine looks for it.
    if (const EngineRef handle = engine())
        hls_set_velpacket_callback(handle.get(), callback ? 1 : 0);
    return 0;
}

void mediaplayer::setVodOpaqueA(void* value)
{
    opaqueA_.store(value, std::memory_order_release);
}

int64_t mediaplayer::getCacheDuration()
{
    const EngineRef handle = engine();
    return handle ? hls_cache_duration(handle.get()) : -1;
}

// Returns -1 without an engine or when the engine refuses, and the context is told only after
// success. positionOut may be written even on refusal, with -1 when no position was found.
int64_t mediaplayer::stopCache(int64_t* positionOut, uint32_t force)
{
    const EngineRef handle = engine();
    if (!handle)
        return -1;
    const int result = hls_stop_cache(handle.get(), positionOut, static_cast<int32_t>(force));
    if (result == 0)
        withContext([](PlayerContext& context) { context.cacheStopped.store(1, std::memory_order_release); });
    return result;
}

// The counterpart of stopCache: the context's mark is cleared only after the engine agreed to go
// on.
int64_t mediaplayer::resumeCache()
{
    const EngineRef handle = engine();
    if (!handle)
        return -1;
    const int result = hls_resume_cache(handle.get());
    if (result == 0)
        withContext([](PlayerContext& context) { context.cacheStopped.store(0, std::memory_order_release); });
    return result;
}

void mediaplayer::setDecryptKey(const char* key, int32_t keyType)
{
    {
        // Key and type change under one lock, so openEngine cannot pair a new key with an old
        // type. A null key is stored as empty, and openEngine then passes none.
        std::lock_guard lock(keyMutex_);
        key_ = key ? key : "";
        keyType_ = keyType;
    }
    setDecryptKeyType(keyType);
}

// The second argument is ignored. The stream id is read when openEngine configures the engine, so
// it has to be set before play.
void mediaplayer::setSharedStream(int32_t streamId, int32_t, int64_t uid)
{
    sharedStreamId_.store(streamId, std::memory_order_release);
    sharedUid_.store(uid, std::memory_order_release);
    shared_.store(true, std::memory_order_release);
}

// Only the pointer is stored, with no reference taken here, so the caller must keep the source
// alive until play has passed it to hls_setting.
void mediaplayer::setSharedSource(int32_t master, SharedSource* source)
{
    sharedMaster_.store(master, std::memory_order_release);
    sharedSource_.store(source, std::memory_order_release);
}

}  // namespace vel
