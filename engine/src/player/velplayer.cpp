// Player state shared by the exports and the playback paths.
#include "player/velplayer.h"

#include "audio/audio_manager.h"
#include "audio/audio_render_sdl.h"
#include "foundation/engine_log.h"
#include "foundation/mem_queue.h"
#include "port/tick_clock.h"
#include "foundation/media_packet.h"
#include "registry/group_table.h"

#include <cstring>

namespace vel {
namespace {

constexpr const char* kTag = "[Velplayer]";

}  // namespace

Velplayer::Velplayer(bool liveKind, const PlaySession* session)
    : liveKind_(liveKind), creationTimeMs_(wallClockMs())
{
    {
        std::lock_guard lock(lock_);
        audio_ = std::make_unique<AudioManager>(this, &sync_);
    }
    if (session) {
        std::memcpy(&session_, session, sizeof session_);
        // The serial is host text: keep it terminated however the block was filled.
        session_.serial[sizeof session_.serial - 1] = '\0';
        engineLog(2, "%s Velplayer SN:%s\n", kTag, session_.serial);
    }
}

Velplayer::~Velplayer() = default;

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
    // The threads are joined without the player lock: a message callback on one
    // of them may call back into this player and take that lock.
    audio_->stop();
    sync_.reset(300);
    removeGroup();
    notify(VEL_MSG_PLAYER_DESTROYED, 0, 0);
    engineLog(2, "%s Velplayer destroy end ..\n", kTag);
}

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
    {
        std::lock_guard lock(callbackMutex_);
        msgCallback_ = callback;
        msgUser_ = user;
    }
    if (liveKind_ && streamType() != kStreamVideoOnly)
        audio_->setMessageTarget(callback, handle(), user);
    return 0;
}

void Velplayer::notify(int64_t code, int64_t a1, int64_t a2)
{
    VelMsgCallback callback;
    int64_t user;
    {
        std::lock_guard lock(callbackMutex_);
        callback = msgCallback_;
        user = msgUser_;
    }
    // Delivered without any lock held: the host may call other exports from here.
    if (callback)
        callback(handle(), code, a1, a2, user);
}

void Velplayer::setPlayMode(int32_t mode)
{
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
    if (senderInBackground_.load(std::memory_order_relaxed)) {
        engineLog(2, "%s report host in background now \n", kTag);
        notify(VEL_MSG_BACKGROUND_BUFFERING, 0, 0);
    }
}

void Velplayer::bufferingEnded()
{
    bool expected = false;
    if (firstBufferingDone_.compare_exchange_strong(expected, true))
        engineLog(2, "%s first buffering complete \n", kTag);
}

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
    return entry->maxTimestamp <= 600 ? entry->maxTimestamp : entry->maxTimestamp - 600;
}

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

void Velplayer::setCacheFilePath(const char* path, int64_t readLimit, int64_t maxCacheFileSize)
{
    std::lock_guard lock(textMutex_);
    if (path)
        cachePath_ = path;
    cacheReadLimit_ = readLimit;
    maxCacheFileSize_ = maxCacheFileSize;
}

VelMediaInfo Velplayer::mediaInfo() const
{
    std::lock_guard lock(mediaInfoMutex_);
    return mediaInfo_;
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

}  // namespace vel

namespace vel {
namespace {

constexpr const char* kPlayerTag = "[Velplayer]";

// Maps a writeStream type to the packet kind; 0 for a type the engine does not know.
int32_t packetKindOf(uint32_t type)
{
    switch (type) {
    case 1: return kPacketVideo;
    case 2: return kPacketHevc;
    case 9: return kPacketMjpeg;
    case 3: case 4: case 5: case 6: case 7: case 8: return kPacketAudio;
    default: return 0;
    }
}

}  // namespace

int64_t Velplayer::setPlaySession(const PlaySession& session)
{
    std::lock_guard lock(lock_);
    std::memcpy(&session_, &session, sizeof session_);
    session_.serial[sizeof session_.serial - 1] = '\0';
    return playLive();
}

int64_t Velplayer::playLive()
{
    std::lock_guard lock(lock_);
    if (!liveKind_) {
        engineLog(3, "%s playAgent failed as is not velplayer \n", kPlayerTag);
        return VEL_ERR_WRONG_KIND;
    }
    // A close may mark the player at any moment; only a live state moves on.
    int32_t current = state();
    while (current != kPlayerClosed &&
           !state_.compare_exchange_weak(current, kPlayerPlaying, std::memory_order_acq_rel)) {
    }
    if (current == kPlayerClosed)
        return 0;
    if (session_.externalInput)
        engineLog(2, "%s velplayer src out side \n", kPlayerTag);
    return 0;
}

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

int64_t Velplayer::seekTo(uint32_t, uint32_t)
{
    std::lock_guard lock(lock_);
    audio_->queue().clear();
    engineLog(2, "%s clear all audio buffers \n", "[AudioManager]");
    needKey_.store(true, std::memory_order_relaxed);
    return 0;
}

int64_t Velplayer::position()
{
    return 0;
}

void Velplayer::setPlayBackRate(float rate)
{
    audio_->setPlaybackRate(rate);
    playBackRate_.store(rate, std::memory_order_relaxed);
}

void Velplayer::setDecryptKey(const char*, int32_t keyType)
{
    engineLog(4, "%s no valid module could handle the key \n", kPlayerTag);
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

int64_t Velplayer::getCacheDuration()
{
    const int64_t audioSpan = audio_->cachedSpan();
    engineLog(0, "%s cached duration %lld (video[%lld]audio[%lld]) \n", kPlayerTag, static_cast<long long>(audioSpan),
              0LL, static_cast<long long>(audioSpan));
    return audioSpan;
}

void Velplayer::setShared(int32_t, int32_t, const char*, int64_t) {}

int64_t Velplayer::setVideoFrameCallback(VelVideoFrameCallback callback, int64_t user)
{
    std::lock_guard lock(hostMutex_);
    frameCallback_ = callback;
    frameUser_ = user;
    return 0;
}

int64_t Velplayer::setBandwidthCallback(uint32_t window, VelBandwidthCallback callback, int64_t ctx)
{
    std::lock_guard lock(hostMutex_);
    bandwidthWindow_ = window;
    bandwidthCallback_ = callback;
    bandwidthCtx_ = ctx;
    return 0;
}

int64_t Velplayer::setPlayStateCallback(uint32_t intervalSeconds, VelPlayStateCallback callback)
{
    std::lock_guard lock(hostMutex_);
    playStateIntervalSeconds_ = intervalSeconds;
    playStateCallback_ = callback;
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
    std::lock_guard lock(hostMutex_);
    nativeWindow_ = nativeWindow;
}

int64_t Velplayer::snap(const char*)
{
    engineLog(2, "%s Velplayer snap start \n", kPlayerTag);
    return VEL_ERR_UNKNOWN_HANDLE;
}

int32_t Velplayer::getVideoFrame(VelVideoFrame*)
{
    return closed() ? 1 : -2;
}

void Velplayer::releaseVideoFrame(VelVideoFrame* frame)
{
    if (closed() || !frame || !frame->planes[0])
        return;
    releasedFrames_.fetch_add(1, std::memory_order_relaxed);
    frame->planes[0] = nullptr;
}

int64_t Velplayer::currentStreamTime()
{
    return 0;
}

void Velplayer::getStatus(PlayerStatus& status)
{
    const PlayerSettings s = settings_.get();
    status = PlayerStatus{};
    status.recorded = liveKind_ ? 0 : 1;
    status.playMode = playMode();
    status.streamType = streamType();
    status.audioPackets = audio_->queuedPackets();
    status.audioCachedMs = audio_->cachedSpan();
    status.maxCacheTime = s.maxCacheTime;
    status.lateDropTime = s.lateDropTime;
}

int64_t Velplayer::writeStream(uint32_t type, const void*, int32_t, int64_t, int64_t, int32_t key,
                               const AudioParams*)
{
    std::lock_guard lock(lock_);
    if (!session_.externalInput) {
        engineLog(4, "%s session srcOutSide is not set,please set it \n", kPlayerTag);
        return -1;
    }
    const int32_t kind = packetKindOf(type);
    if (kind == 0) {
        engineLog(3, "%s unknown stream data \n", kPlayerTag);
        return -1;
    }
    if (isVideoKind(kind) && needKey_.load(std::memory_order_relaxed)) {
        if (!key) {
            engineLog(3, "%s request a key video frame \n", kPlayerTag);
            return -1;
        }
        needKey_.store(false, std::memory_order_relaxed);
    }
    // No playback path takes the packet yet: it is dropped.
    return -1;
}

int32_t Velplayer::initRecorder(const char*, const char*, const RecorderParams*)
{
    return 0;
}

int32_t Velplayer::startRecorder()
{
    return -1;
}

int32_t Velplayer::stopRecorder()
{
    engineLog(2, "VelRecorder::stop()");
    return 0;
}

}  // namespace vel
