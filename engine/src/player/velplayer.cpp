// The player: life, packet path, control operations and the state its paths share.
#include "player/velplayer.h"

#include "audio/audio_manager.h"
#include "audio/audio_render_sdl.h"
#include "foundation/engine_log.h"
#include "foundation/mem_queue.h"
#include "player/audio_format_probe.h"
#include "port/tick_clock.h"
#include "registry/group_table.h"
#include "video/video_manager.h"

#include <algorithm>
#include <cmath>
#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace vel {
namespace {

// Runs one playback: packets enter through writeStream() or from a live reader through onPacket(),
// are moved onto group time if the player is grouped, and go to the video or audio manager. Most
// control calls serialise on lock_, values shared with other threads are atomics, and texts, group
// membership, media info and callbacks have mutexes of their own. Closing a reader, shutting down
// and seeking wait for threads without lock_, because a host callback on such a thread may come
// back in and take it. shutdown() marks the player closed first and then takes the parts down in
// order.
constexpr const char* kTag = "[Velplayer]";

}  // namespace

// Builds both managers but starts neither; openAgent() does that. They receive this player while
// it is still under construction. A null session is allowed, and setPlaySession() can supply one
// later.
Velplayer::Velplayer(bool liveKind, const PlaySession* session)
    : liveKind_(liveKind), creationTimeMs_(wallClockMs())
{
    {
        std::lock_guard lock(lock_);
        audio_ = std::make_unique<AudioManager>(this, &sync_);
    }
    video_ = std::make_unique<VideoManager>(*this);
    setVideoQueue(&video_->packetQueue());
    if (session) {
        std::memcpy(&session_, session, sizeof session_);
        // The serial is host text: keep it terminated however the block was filled.
        session_.serial[sizeof session_.serial - 1] = '\0';
        if (session_.hevc)
            video_->setVideoCodec(AV_CODEC_ID_HEVC);
        engineLog(2, "%s Velplayer SN:%s\n", kTag, session_.serial);
    }
}

Velplayer::~Velplayer()
{
    // A player never handed to the registry still ends its threads before its
    // members go: they call back into it.
    shutdown();
}

// Runs once: the exchange lets the first caller through, and a later one, such as the destructor
// after an explicit shutdown, returns at once. A second caller on another thread does not wait for
// the first to finish.
void Velplayer::shutdown()
{
    // Marked closed before the lock is taken: a control operation holding the
    // lock while it waits for queue room gives up once it sees the player closed.
    if (state_.exchange(kPlayerClosed, std::memory_order_acq_rel) == kPlayerClosed)
        return;
    {
        // Lets a control operation in progress finish before the paths stop.
        std::lock_guard lock(lock_);
        engineLog(2, "%s Velplayer destroy start..\n", kTag);
    }
    // Every thread is joined without the player lock: a message callback on one
    // of them may call back into this player and take that lock.
    stopAgent();
    closeFile();
    // If the preview closer took the reader first, closeFile() found none. This join then makes
    // sure the reader is closed before the managers it feeds are stopped.
    previewCloser_.join();
    video_->output().stopRender();
    unhookRecorder();
    video_->stop();
    audio_->stop();
    // A recording still running ends here with what was encoded, as a
    // finished file; the decoders no longer feed it.
    recorder_.close();
    sync_.reset(300);
    removeGroup();
    notify(VEL_MSG_PLAYER_DESTROYED, 0, 0);
    bandwidth_.stop();
    playState_.stop();
    engineLog(2, "%s Velplayer destroy end ..\n", kTag);
}

// A null sid is replaced by a fixed text, so the stored string is never built from a null pointer.
void Velplayer::setSid(const char* sid)
{
    std::lock_guard lock(textMutex_);
    sid_ = sid ? sid : "1122334455";
}

std::string Velplayer::sid() const
{
    std::lock_guard lock(textMutex_);
    return sid_;
}

int64_t Velplayer::setMsgCallBack(VelMsgCallback callback, int64_t user)
{
    messages_.set(callback, handle(), user);
    // The audio manager is told the target only if the player is live and not video-only, judged
    // by the stream type at the time of this call.
    if (liveKind_ && streamType() != kStreamVideoOnly)
        audio_->setMessageTarget(callback, handle(), user);
    return 0;
}

void Velplayer::notify(int64_t code, int64_t a1, int64_t a2)
{
    // The order of the conditions matters: the exchange marks the message as sent only when the
    // first two hold. With a live source the first end of stream finds false and goes out, and
    // later ones find true and are dropped. A player without one sends them all.
    if (code == VEL_MSG_END_OF_STREAM && urlPlayer_.load(std::memory_order_acquire) &&
        endOfStreamSent_.exchange(true, std::memory_order_acq_rel))
        return;
    messages_.send(code, a1, a2);
}

// The destroyed message goes out before the gate is shut, because the gate decides what may still
// reach the host.
void Velplayer::closeFromCallback()
{
    notify(VEL_MSG_PLAYER_DESTROYED, 0, 0);
    gate_.shut();
}

void Velplayer::setPlayMode(int32_t mode)
{
    // Zero means "leave as it is", so this call cannot clear the mode.
    if (mode != 0)
        playMode_.store(mode, std::memory_order_relaxed);
}

void Velplayer::enableBufferingLogic(bool on)
{
    bufferingLogic_.store(on, std::memory_order_relaxed);
    engineLog(2, "%s enable buffering logic %d \n", kTag, on ? 1 : 0);
}

void Velplayer::bufferingStarted()
{
    if (closed())
        return;
    if (senderInBackground()) {
        engineLog(2, "%s report host in background now \n", kTag);
        notify(VEL_MSG_BACKGROUND_BUFFERING, 0, 0);
    }
}

void Velplayer::bufferingEnded()
{
    // The exchange succeeds for one caller only, so the line is logged once even if two threads
    // end buffering together.
    bool expected = false;
    if (firstBufferingDone_.compare_exchange_strong(expected, true))
        engineLog(2, "%s first buffering complete \n", kTag);
}

// A player belongs to one group at a time: to move it, call removeGroup() first, or the new group
// is refused with a log line. Only the pointer to the table is kept, so the table must outlive the
// membership.
void Velplayer::addToGroup(GroupTable& table, int32_t groupId)
{
    std::lock_guard lock(groupMutex_);
    if (groupTable_) {
        engineLog(3, "%s Velplayer addToGroup failed as it already in group h = %ld \n", kTag,
                  static_cast<long>(handle()));
        return;
    }
    table.join(groupId);
    groupId_ = groupId;
    groupTable_ = &table;
}

// Calling it without a group does nothing, so shutdown() need not know whether the host has
// already removed the player.
void Velplayer::removeGroup()
{
    std::lock_guard lock(groupMutex_);
    if (!groupTable_)
        return;
    groupTable_->leave(groupId_);
    groupTable_ = nullptr;
    groupId_ = 0;
}

int32_t Velplayer::groupId() const
{
    std::lock_guard lock(groupMutex_);
    return groupId_;
}

GroupTable* Velplayer::groupTable() const
{
    std::lock_guard lock(groupMutex_);
    return groupTable_;
}

// Returns 0 when there is no group time to follow: no group, no sync point yet, audio older than
// the first rebased stamp, or no entry for the group. Id and table are copied together under
// groupMutex_, which is released before the table is asked.
int64_t Velplayer::groupTimestamp(int64_t audioPts) const
{
    int32_t id;
    GroupTable* table;
    {
        std::lock_guard lock(groupMutex_);
        id = groupId_;
        table = groupTable_;
    }
    if (!table || !groupSynced_.load(std::memory_order_acquire) ||
        audioPts < firstRebasedPts_.load(std::memory_order_acquire))
        return 0;
    const auto entry = table->entry(id);
    if (!entry) {
        engineLog(3, "can not find the group %d to get ts \n", id);
        return 0;
    }
    // Stays 600 behind the group's largest time, but only above 600, so the subtraction never
    // yields zero or less. 5000 gives 4400, 601 gives 1, and 600 is returned as it is.
    return entry->maxTimestamp <= 600 ? entry->maxTimestamp : entry->maxTimestamp - 600;
}

// The stamp is stored before the flag. groupTimestamp() reads the flag first, so once it sees true
// it also sees the stamp that belongs to it. Swapping the stores would let it compare against an
// old stamp.
void Velplayer::setGroupSynced(bool synced, int64_t firstRebasedPts)
{
    firstRebasedPts_.store(firstRebasedPts, std::memory_order_release);
    groupSynced_.store(synced, std::memory_order_release);
}

bool Velplayer::hasQueuedVideo() const
{
    comn::CMemQueue* queue = videoQueue_.load(std::memory_order_acquire);
    return queue && queue->count() > 0;
}

void Velplayer::setReferer(const char* referer)
{
    if (!referer)
        return;
    std::lock_guard lock(textMutex_);
    referer_ = referer;
}

void Velplayer::setHeaders(const char* headers)
{
    if (!headers)
        return;
    std::lock_guard lock(textMutex_);
    headers_ = headers;
}

// A null path keeps the earlier path, but both limits are replaced on each call.
void Velplayer::setCacheFilePath(const char* path, int64_t readLimit, int64_t maxCacheFileSize)
{
    std::lock_guard lock(textMutex_);
    if (path)
        cachePath_ = path;
    cacheReadLimit_ = readLimit;
    maxCacheFileSize_ = maxCacheFileSize;
}

Velplayer::RecordedStreamTexts Velplayer::recordedStreamTexts() const
{
    std::lock_guard lock(textMutex_);
    return {referer_, headers_, cachePath_, cacheReadLimit_, maxCacheFileSize_};
}

VelMediaInfo Velplayer::mediaInfo() const
{
    std::lock_guard lock(mediaInfoMutex_);
    return mediaInfo_;
}

void Velplayer::setMediaInfo(const VelMediaInfo& info)
{
    std::lock_guard lock(mediaInfoMutex_);
    mediaInfo_ = info;
}

void Velplayer::setAudioBitrate(int32_t kbytesPerSecond)
{
    std::lock_guard lock(mediaInfoMutex_);
    mediaInfo_.audioBitrate = kbytesPerSecond;
}

void Velplayer::setVideoRates(int32_t fps, int32_t kbytesPerSecond)
{
    std::lock_guard lock(mediaInfoMutex_);
    mediaInfo_.fps = fps;
    mediaInfo_.videoBitrate = kbytesPerSecond;
}

void Velplayer::setAudioInfo(int32_t sampleRate, int32_t channels, const char* codecName)
{
    std::lock_guard lock(mediaInfoMutex_);
    mediaInfo_.audioSampleRate = sampleRate;
    mediaInfo_.audioChannels = channels;
    mediaInfo_.audioCodec = codecName;
}

int64_t Velplayer::setVelPacketCallBack(VelPacketCallback callback, int64_t user)
{
    std::lock_guard lock(callbackMutex_);
    packetCallback_ = callback;
    packetUser_ = user;
    return 0;
}

// Callback and user value are copied under one lock, so a caller never gets a new callback with an
// old user value, and can call it with the mutex released.
std::pair<VelPacketCallback, int64_t> Velplayer::packetHook()
{
    std::lock_guard lock(callbackMutex_);
    return {packetCallback_, packetUser_};
}

std::pair<VelMsgCallback, int64_t> Velplayer::messageTarget()
{
    return messages_.callbackAndUser();
}

}  // namespace vel

namespace vel {
namespace {

constexpr const char* kPlayerTag = "[Velplayer]";
// The pull export hands out at most one new frame per this many ms.
constexpr int64_t kPullIntervalMs = 34;

struct StreamCodec {
    int32_t kind;
    AVCodecID codec;
};

// What a writeStream type carries; kind 0 for a type the engine does not know.
StreamCodec streamCodecOf(uint32_t type)
{
    switch (type) {
    case 1: return {kPacketVideo, AV_CODEC_ID_H264};
    case 2: return {kPacketHevc, AV_CODEC_ID_HEVC};
    case 9: return {kPacketMjpeg, AV_CODEC_ID_MJPEG};
    case 3: return {kPacketAudio, AV_CODEC_ID_AAC};
    case 4: return {kPacketAudio, AV_CODEC_ID_OPUS};
    case 5: return {kPacketAudio, AV_CODEC_ID_PCM_S16LE};
    case 6: return {kPacketAudio, AV_CODEC_ID_PCM_MULAW};
    case 7: return {kPacketAudio, AV_CODEC_ID_PCM_ALAW};
    case 8: return {kPacketAudio, AV_CODEC_ID_ADPCM_G726LE};
    default: return {0, AV_CODEC_ID_NONE};
    }
}

}  // namespace

bool Velplayer::senderInBackground() const
{
    return senderInBackground_.load(std::memory_order_relaxed) || video_->connectInBackground();
}

// With the clock at 10000 and a heard lag of 150, this returns 9850.
int64_t Velplayer::audioClockMs() const
{
    // Pictures paced against the clock itself came about 150 ms before their sound.
    return sync_.audioClock() - audio_->heardLagMs();
}

bool Velplayer::audioQueueEmpty() const
{
    return audio_->queuedPackets() == 0;
}

void Velplayer::setVideoSize(int32_t width, int32_t height)
{
    std::lock_guard lock(mediaInfoMutex_);
    mediaInfo_.width = width;
    mediaInfo_.height = height;
}

void Velplayer::setVideoCodecInfo(const char* codecName, const char* pixelFormatName)
{
    std::lock_guard lock(mediaInfoMutex_);
    mediaInfo_.videoCodec = codecName;
    // A null name keeps the pixel format known so far, so the codec name can be updated alone.
    if (pixelFormatName)
        mediaInfo_.pixelFormat = pixelFormatName;
}

void Velplayer::setLiveSource(std::unique_ptr<LiveSource> source)
{
    std::lock_guard lock(lock_);
    // takeLiveSource() does not reset this flag, so notify() still limits the end-of-stream
    // message to one after the reader has been taken.
    urlPlayer_.store(source != nullptr, std::memory_order_release);
    reader_ = std::move(source);
}

// rebaser_ has no lock of its own and onPacket() changes it, so this must not run while a packet
// path is active.
void Velplayer::clearGroupTimestamps()
{
    rebaser_ = GroupTimestampRebaser{};
    setGroupSynced(false, 0);
}

// Moves the reader out under the lock, so of two closers one gets it and the other gets null. The
// winner must call close() after this returns, without lock_, because close() joins the reader's
// thread.
std::unique_ptr<LiveSource> Velplayer::takeLiveSource()
{
    std::lock_guard lock(lock_);
    return std::move(reader_);
}

int64_t Velplayer::setPlaySession(const PlaySession& session)
{
    stopAgent();
    {
        std::lock_guard lock(lock_);
        std::memcpy(&session_, &session, sizeof session_);
        session_.serial[sizeof session_.serial - 1] = '\0';
    }
    return playAgent();
}

int64_t Velplayer::playLive()
{
    openAgent();
    return playAgent();
}

int64_t Velplayer::openAgent()
{
    // A video path that cannot start is reported once the player lock is released.
    const HeldMessages held;
    // Declared after held and therefore destroyed before it: the lock is released first and the
    // held messages go out afterwards. Swapping the two would run host callbacks under lock_.
    std::lock_guard lock(lock_);
    if (closed()) {
        engineLog(2, "%s velplayer openagent fail as state is closed \n", kPlayerTag);
        return 0;
    }
    const PlayerSettings s = settings_.get();
    int32_t minimumCache = s.minCacheTime;
    // With this switch on, minCacheTime is a number of packets, for example 6. The clock expects
    // milliseconds, so it gets 300 instead.
    if (s.cacheByPacketCount) {
        engineLog(2, "%s velplayer getMinCacheTime no playersetting!!!! \n", kPlayerTag);
        minimumCache = 300;
    }
    sync_.reset(minimumCache);
    // A live player starts the video path whatever its stream type; a recorded one skips it when
    // it is audio-only.
    if (liveKind_ || streamType() != kStreamAudioOnly) {
        if (!video_->start())
            return VEL_ERR_UNKNOWN_HANDLE;
    }
    if (!audio_->start())
        return VEL_ERR_UNKNOWN_HANDLE;
    return 0;
}

int64_t Velplayer::playAgent()
{
    std::lock_guard lock(lock_);
    if (!liveKind_) {
        engineLog(3, "%s playAgent failed as is not velplayer \n", kPlayerTag);
        return VEL_ERR_WRONG_KIND;
    }
    // A close may mark the player at any moment; only a live state moves on.
    int32_t current = state();
    // A failed exchange reloads current, so a close that slips in ends the loop instead of being
    // overwritten. Any other state, paused included, becomes playing.
    while (current != kPlayerClosed &&
           !state_.compare_exchange_weak(current, kPlayerPlaying, std::memory_order_acq_rel)) {
    }
    if (current == kPlayerClosed)
        return 0;
    // Having no reader is not an error: the host then feeds the player through writeStream().
    if (!reader_) {
        if (session_.externalInput)
            engineLog(2, "%s velplayer src out side \n", kPlayerTag);
        return 0;
    }
    if (!reader_->start()) {
        engineLog(4, "%s openVideoUrl openFile fail\n", kPlayerTag);
        return VEL_ERR_WRONG_KIND;
    }
    return 0;
}

// Stops both paths but leaves state_ alone, so openAgent() does not refuse the player afterwards.
// Unlike shutdown(), it keeps the reader, the group and the callbacks.
int64_t Velplayer::closeAgent()
{
    video_->stop();
    audio_->stop();
    sync_.reset(300);
    return 0;
}

int64_t Velplayer::stopAgent()
{
    engineLog(2, "%s Velplayer stopAgent start \n", kPlayerTag);
    engineLog(2, "%s Velplayer stopAgent end \n", kPlayerTag);
    return 0;
}

// Returns 1 when the state changed and -1 when the request was refused. Only playing to paused and
// back is possible, so a second pause in a row gets -1. withAudio must be nonzero.
int64_t Velplayer::pause(uint32_t pause, uint32_t withAudio)
{
    std::lock_guard lock(lock_);
    if (closed())
        return -1;
    if (!withAudio) {
        engineLog(3, "%s live stream pause need pause audio render \n", kPlayerTag);
        return -1;
    }
    int32_t expected = pause ? kPlayerPlaying : kPlayerPaused;
    // On failure expected holds the state actually found, which the check further down uses to
    // tell a closed player from a mere mismatch.
    if (state_.compare_exchange_strong(expected, pause ? kPlayerPaused : kPlayerPlaying, std::memory_order_acq_rel)) {
        auto output = AudioRenderSdl::instance();
        if (pause)
            output->pauseAll();
        else if (output->isOpen() && output->isPaused())
            output->resume();
        return 1;
    }
    if (expected == kPlayerClosed)
        return -1;
    engineLog(3, "%s pause state not match \n", kPlayerTag);
    return -1;
}

// Both arguments are ignored: the call drops what is buffered, so that playback goes on with
// whatever arrives next.
int64_t Velplayer::seekTo(uint32_t, uint32_t)
{
    // Without the player lock: a host that answers a message of the decode
    // thread takes it, and the flush waits for the decode thread.
    video_->flushDecoder();
    audio_->queue().clear();
    engineLog(2, "%s clear all audio buffers \n", "[AudioManager]");
    // The flushed decoder has no reference pictures left, so acceptStreamFrame() turns video away
    // until a key frame comes. Audio does not wait.
    needKey_.store(true, std::memory_order_relaxed);
    return 0;
}

// A player with an RTSP reader reports the current video time. Without a reader, for example once
// it has been taken for closing, the clock's own position is used. lock_ covers just the pointer
// check.
int64_t Velplayer::position()
{
    if (rtsp()) {
        bool hasReader;
        {
            std::lock_guard lock(lock_);
            hasReader = reader_ != nullptr;
        }
        if (hasReader) {
            const int64_t streamTime = sync_.currentVideoTime();
            engineLog(0, "%s getplaypos ntp time %lld \n", kPlayerTag, static_cast<long long>(streamTime));
            return streamTime;
        }
    }
    return sync_.position();
}

// The range test is written as "not inside" so that NaN is refused too: each comparison with NaN
// is false, and a test for "below or above" would let it through.
void Velplayer::setPlayBackRate(float rate)
{
    // Below the range the time stretcher makes ever more sound of each block
    // (the audio thread loops in it, 0 for ever) and the pacing divides by the
    // rate; above it the sound and the pictures fall behind the rate asked for.
    if (!(rate >= VEL_PLAYBACK_RATE_MIN && rate <= VEL_PLAYBACK_RATE_MAX)) {
        engineLog(3, "%s playback rate %g refused, it stays %f (rates from %g to %g play) \n", kPlayerTag,
                  static_cast<double>(rate), static_cast<double>(playBackRate_.load(std::memory_order_relaxed)),
                  static_cast<double>(VEL_PLAYBACK_RATE_MIN), static_cast<double>(VEL_PLAYBACK_RATE_MAX));
        return;
    }
    // The flush waits for the decode thread, as in seekTo(), so callers must not hold lock_.
    if (playMode() & kPlayModePacing)
        video_->flushDecoder();
    // The decoder reconfigures its time stretcher under its own lock, so the
    // audio thread never sees it half set.
    audio_->setPlaybackRate(rate);
    video_->setPlaybackRate(rate);
    playBackRate_.store(rate, std::memory_order_relaxed);
}

void Velplayer::setInBackground(bool on)
{
    std::lock_guard lock(lock_);
    inBackground_.store(on, std::memory_order_relaxed);
    video_->setBackground(on);
    const bool isPaused = paused();
    // Going to the background drops the decoded frames still waiting. A paused player keeps its
    // frames.
    if (on && video_->running() && video_->buffered() && !isPaused)
        video_->frames().clear();
}

void Velplayer::setHalfDisplay(bool on)
{
    video_->setHalfDisplay(on);
}

void Velplayer::setDecryptKey(const char* key, int32_t keyType)
{
    {
        std::lock_guard lock(lock_);
        if (reader_)
            reader_->setDecryptKey(key, keyType);
        else
            engineLog(4, "%s no valid module could handle the key \n", kPlayerTag);
    }
    // The type is remembered even without a reader, but the key goes only to a reader that exists
    // now. A key set before setLiveSource() therefore has to be set again.
    decryptKeyType_.store(keyType, std::memory_order_relaxed);
}

int64_t Velplayer::stopCache(int64_t* positionOut, uint32_t)
{
    if (positionOut)
        *positionOut = 0;
    return 0;
}

int64_t Velplayer::resumeCache()
{
    return 0;
}

// The longer of the two spans counts: video 1200 and audio 800 give 1200.
int64_t Velplayer::getCacheDuration()
{
    const int64_t videoSpan = video_->cachedSpan();
    const int64_t audioSpan = audio_->cachedSpan();
    const int64_t span = std::max(videoSpan, audioSpan);
    engineLog(0, "%s cached duration %lld (video[%lld]audio[%lld]) \n", kPlayerTag, static_cast<long long>(span),
              static_cast<long long>(videoSpan), static_cast<long long>(audioSpan));
    return span;
}

// Does nothing once the reader is gone, so the host may call it before shutdown() calls it again.
int64_t Velplayer::closeFile()
{
    if (std::unique_ptr<LiveSource> reader = takeLiveSource())
        reader->close();
    return 0;
}

void Velplayer::setVodOpaqueA(void*) {}

void Velplayer::setSharedStream(int32_t, int32_t, int64_t) {}

void Velplayer::setSharedSource(int32_t, SharedSource*) {}

// The output gets the player's gate along with the callback, the same gate the reporters pass
// through before calling the host.
int64_t Velplayer::setVideoFrameCallback(VelVideoFrameCallback callback, int64_t user)
{
    video_->output().setFrameCallback(callback, user, &gate_);
    return 0;
}

int64_t Velplayer::setBandwidthCallback(uint32_t window, VelBandwidthCallback callback, int64_t ctx)
{
    bandwidth_.setCallback(window, callback, ctx);
    return 0;
}

int64_t Velplayer::setPlayStateCallback(uint32_t intervalSeconds, VelPlayStateCallback callback)
{
    playState_.setCallback(intervalSeconds, callback);
    return 0;
}

void Velplayer::setAudioSourceCallback(VelAudioSourceCallback callback, int64_t user, int64_t baseTimeMs,
                                       void* buffer, int32_t bufferLength)
{
    audio_->setTap(callback, user, baseTimeMs, buffer, bufferLength);
}

void Velplayer::enableAnalyzeSei(bool enable, bool displayedOnly)
{
    analyzeSei_.store(enable, std::memory_order_relaxed);
    seiDisplayedOnly_.store(displayedOnly, std::memory_order_relaxed);
}

int64_t Velplayer::playSound()
{
    return audio_->soundOn();
}

int64_t Velplayer::stopSound()
{
    audio_->soundOff();
    return 0;
}

int64_t Velplayer::setAudioVolume(float volume)
{
    audio_->output().setVolume(volume);
    return 0;
}

int64_t Velplayer::getAudioVolume(float& volume)
{
    // Until the audio output is initialised the caller's value stays as it was.
    if (audio_->outputOpen())
        volume = audio_->output().volume();
    return 0;
}

// info must have room for two values. Both come from one copy of the media info, so rate and
// channels belong together. A rate of 0 or less means no audio format is known yet.
int64_t Velplayer::getAudioInfo(int32_t* info)
{
    const VelMediaInfo media = mediaInfo();
    if (!info || media.audioSampleRate <= 0)
        return VEL_ERR_NO_AUDIO_INFO;
    info[0] = media.audioSampleRate;
    info[1] = media.audioChannels;
    return 0;
}

int32_t Velplayer::getAudioVolumeHeight()
{
    return audio_->levelHeight(audio_->output().volume());
}

void Velplayer::setView(void* nativeWindow)
{
    if (nativeWindow)
        video_->output().setNativeWindow(nativeWindow);
    else
        video_->output().stopRender();
}

int64_t Velplayer::snap(const char* path)
{
    engineLog(2, "%s Velplayer snap start \n", kPlayerTag);
    return video_->snap(path) == 0 ? 0 : VEL_ERR_UNKNOWN_HANDLE;
}

int32_t Velplayer::getVideoFrame(VelVideoFrame* frame)
{
    int32_t result;
    {
        std::lock_guard lock(lock_);
        if (closed())
            return kFetchHeldFrame;
        const int64_t now = wallClockMs();
        // After a new frame at 1000 ms, a call at 1033 gets none and one at 1034 may fetch again.
        // Zero means no frame has been pulled yet, and only a new frame moves the mark.
        if (lastPulledFrameMs_ != 0 && now - lastPulledFrameMs_ < kPullIntervalMs)
            return kFetchNoFrame;
        // Fetched into a local, so the caller's frame changes only when there is a picture to hand
        // out, and a null frame is accepted.
        VelVideoFrame taken{};
        result = video_->output().pullFrame(taken);
        if (result == kFetchNewFrame)
            lastPulledFrameMs_ = now;
        if ((result == kFetchNewFrame || result == kFetchHeldFrame) && frame)
            *frame = taken;
    }
    // The SEI of the frames this fetch took goes out after the player's lock.
    video_->metadata().sendHeldSei();
    return result;
}

// Only counts the release and clears the first plane pointer. That null marks the frame as
// released, so a second call with the same frame is not counted again.
void Velplayer::releaseVideoFrame(VelVideoFrame* frame)
{
    if (closed() || !frame || !frame->planes[0])
        return;
    releasedFrames_.fetch_add(1, std::memory_order_relaxed);
    frame->planes[0] = nullptr;
}

int64_t Velplayer::currentStreamTime()
{
    return video_->currentStreamTime();
}

// The settings are one consistent copy, but the queue figures are read one after another while
// packets keep moving, so they may not match each other exactly.
void Velplayer::getStatus(PlayerStatus& status)
{
    const PlayerSettings s = settings_.get();
    status = PlayerStatus{};
    status.recorded = liveKind_ ? 0 : 1;
    status.playMode = playMode();
    status.streamType = streamType();
    status.videoPackets = video_->queuedPackets();
    status.videoCachedMs = video_->cachedSpan();
    status.audioPackets = audio_->queuedPackets();
    status.audioCachedMs = audio_->cachedSpan();
    status.maxCacheTime = s.maxCacheTime;
    status.lateDropTime = s.lateDropTime;
}

// Takes the packet by value because rebasing rewrites its times. Rebasing comes before routing, so
// the queues and the preview check see the same times. Once a preview is over, packets are dropped
// with 0 and not reported as an error.
int64_t Velplayer::onPacket(MediaPacket packet)
{
    if (previewDurationMs() > 0 && previewDone_.load(std::memory_order_acquire))
        return 0;
    if (groupTable()) {
        rebaser_.rebase(packet, wallClockMs());
        if (rebaser_.synced())
            setGroupSynced(true, rebaser_.firstRebasedPts());
    }
    const int64_t result = routePacket(packet);
    if (isVideoKind(packet.kind))
        watchPreview(packet);
    // Runs whatever routing returned, so a refused packet still counts towards the bandwidth.
    updateStatistics(packet);
    return result;
}

// Audio is refused while a preview length is set, so a preview plays without sound. Kinds that are
// neither video nor audio get -1. It runs without lock_, because a push may wait for queue room.
int64_t Velplayer::routePacket(const MediaPacket& packet)
{
    if (isVideoKind(packet.kind)) {
        if (streamType() == kStreamAudioOnly)
            return -1;
        return video_->pushPacket(packet) < 0 ? -1 : 0;
    }
    if (packet.kind == kPacketAudio && previewDurationMs() == 0 && streamType() != kStreamVideoOnly)
        return audio_->pushPacket(packet) < 0 ? -1 : 0;
    return -1;
}

// Ends the preview at the first key packet at or past the limit. With 10000 ms and a first video
// stamp of 500, a key at 9500 is too early, a non-key at 10600 is passed over and a key at 10700
// ends it. onPacket() has routed that packet already.
void Velplayer::watchPreview(const MediaPacket& packet)
{
    const int32_t previewMs = previewDurationMs();
    if (previewMs <= 0 || previewDone_.load(std::memory_order_acquire))
        return;
    if (!previewStartSet_) {
        previewStartSet_ = true;
        previewStartPts_ = packet.pts;
    }
    if (!packet.key || packet.pts - previewStartPts_ < previewMs)
        return;
    // Set before the launch, so onPacket() drops what follows and no second closer is started.
    previewDone_.store(true, std::memory_order_release);
    // On a thread of its own: the packet path may be the reader that the close joins.
    previewCloser_.launch([this] { closePreviewSource(); });
}

void Velplayer::closePreviewSource()
{
    engineLog(2, "%s Velplayer closePreviewSource start2 \n", kPlayerTag);
    if (std::unique_ptr<LiveSource> reader = takeLiveSource())
        reader->close();
    // Set only after close() has returned, when the reader's thread is joined. It is also set if
    // closeFile() had already taken the reader.
    previewSourceClosed_.store(true, std::memory_order_release);
    engineLog(2, "%s Velplayer closePreviewSource end2 \n", kPlayerTag);
}

// The cached time is the distance between the oldest and newest stamp: 4000 and 5200 give 1200. A
// queue without a range counts as 0, so leftovers in the shared variables are not used.
void Velplayer::updateStatistics(const MediaPacket& packet)
{
    int64_t oldest = 0;
    int64_t newest = 0;
    const int64_t videoCached = video_->packetQueue().ptsRange(oldest, newest) ? newest - oldest : 0;
    const int64_t audioCached = audio_->queue().ptsRange(oldest, newest) ? newest - oldest : 0;
    playState_.update(wallClockMs(), videoCached, audioCached);
    bandwidth_.count(isVideoKind(packet.kind), packet.size);
}

int64_t Velplayer::writeStream(uint32_t type, const void* data, int32_t length, int64_t pts, int64_t dts, int32_t key,
                               const AudioParams* audioParams)
{
    MediaPacket packet;
    if (!acceptStreamFrame(type, data, length, key, audioParams, packet))
        return -1;
    packet.pts = pts;
    packet.dts = dts;
    // The push may wait for queue room (a paused player drains nothing), so it
    // runs without the player lock: a resume or close must still get through.
    // Its buffering reports go out once the intake is released: the host may
    // feed the next frame from inside them.
    const HeldMessages held;
    // Lets one host thread at a time into the packet path, whose rebaser and preview start have no
    // lock of their own. It is released before held sends its messages, because it is declared
    // after it.
    std::lock_guard intake(intakeMutex_);
    return onPacket(packet);
}

// Checks one host frame under lock_ and fills the packet except for its times, which writeStream()
// adds. The payload points at the host's buffer; no copy is made here.
bool Velplayer::acceptStreamFrame(uint32_t type, const void* data, int32_t length, int32_t key,
                                  const AudioParams* audioParams, MediaPacket& packet)
{
    std::lock_guard lock(lock_);
    if (!session_.externalInput) {
        engineLog(4, "%s session srcOutSide is not set,please set it \n", kPlayerTag);
        return false;
    }
    const StreamCodec codec = streamCodecOf(type);
    if (codec.kind == 0) {
        engineLog(3, "%s unknown stream data \n", kPlayerTag);
        return false;
    }
    if (!data || length <= 0) {
        engineLog(3, "%s empty stream data of type %u \n", kPlayerTag, type);
        return false;
    }
    packet.payload = static_cast<uint8_t*>(const_cast<void*>(data));
    packet.size = length;
    packet.kind = codec.kind;
    packet.key = key;

    if (codec.kind == kPacketAudio) {
        // The first audio frame settles the format. The flag is set before probing, so a failed
        // probe is not repeated with each frame, and later audio is refused too.
        if (!audioDecoderSet_) {
            audioDecoderSet_ = true;
            AudioFormat format;
            // The host's values count only as a pair: 48000 with 0 channels is ignored and the
            // frame is probed instead.
            if (audioParams && audioParams->sampleRate != 0 && audioParams->channels != 0) {
                format.sampleRate = audioParams->sampleRate;
                format.channels = audioParams->channels;
            } else if (!probeAudioFormat(codec.codec, data, length, format)) {
                // A failed probe may have filled one field, so both are cleared for the check and
                // the log line below.
                format = AudioFormat{};
            }
            if (format.sampleRate > 0 && format.channels > 0) {
                audio_->setAudioParams(format.sampleRate, format.channels, codec.codec, nullptr, nullptr);
                audioConfigured_ = true;
            }
            engineLog(2, "%s Setting audio decoder parameter: codecId(0x%X), sampleRate(%d), channel(%d)", kPlayerTag,
                      static_cast<unsigned>(codec.codec), format.sampleRate, format.channels);
        }
        // Without a format the audio of this session is left out; video goes on.
        return audioConfigured_;
    }

    // Audio has returned above, so only video waits for a key frame here.
    if (needKey_.load(std::memory_order_relaxed)) {
        if (!key) {
            engineLog(3, "%s request a key video frame \n", kPlayerTag);
            return false;
        }
        needKey_.store(false, std::memory_order_relaxed);
    }
    // The first accepted video frame sets the codec; a later frame of another video type does not
    // change it.
    if (!videoCodecSet_) {
        video_->setVideoCodec(codec.codec);
        videoCodecSet_ = true;
    }
    return true;
}

int32_t Velplayer::initRecorder(const char* path, const char* format, const RecorderParams* params)
{
    std::lock_guard lock(lock_);
    // mediaInfo() takes mediaInfoMutex_ while lock_ is held, so code holding mediaInfoMutex_ must
    // never take lock_. The recorder gets a copy of what is known at this moment.
    recorder_.init(path, format, params, mediaInfo());
    // A recording already running keeps its audio until it stops.
    video_->decoder().setRecorder(&recorder_);
    if (recorder_.recordsAudio())
        audio_->decoder().setRecorder(&recorder_);
    return 0;
}

// A nonzero result is passed on and leaves the decoders' hooks as they were.
int32_t Velplayer::startRecorder()
{
    std::lock_guard lock(lock_);
    const int32_t result = recorder_.start();
    // A stop unhooked the decoders: a new recording after it needs them again.
    if (result == 0) {
        video_->decoder().setRecorder(&recorder_);
        // A GIF has no audio: its frames would only fill the queue.
        audio_->decoder().setRecorder(recorder_.recordsAudio() ? &recorder_ : nullptr);
    }
    return result;
}

int32_t Velplayer::stopRecorder()
{
    std::lock_guard lock(lock_);
    recorder_.stop();
    unhookRecorder();
    return 0;
}

// Takes no lock itself: stopRecorder() calls it under lock_ and shutdown() without it. Afterwards
// neither decoder has a recorder to feed.
void Velplayer::unhookRecorder()
{
    video_->decoder().setRecorder(nullptr);
    audio_->decoder().setRecorder(nullptr);
}

}  // namespace vel
