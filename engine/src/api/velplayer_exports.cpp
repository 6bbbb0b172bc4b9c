// The exported player API: every call looks its player up in the registry and forwards.
#include "velplayer_api.h"

#include "ffmpeg/ffmpeg_extras.h"
#include "foundation/engine_log.h"
#include "live/ffmpeg_wrap.h"
#include "player/velplayer.h"
#include "port/tick_clock.h"
#include "registry/player_manager.h"

#include <cstring>
#include <memory>
#include <new>

using vel::engineLog;
using vel::PlayerManager;
using vel::Velplayer;

namespace {

constexpr const char* kTag = "[Velplayer]";
// GetLibraryInfo copies this text with its terminator into the caller's record, 8 bytes as it
// stands, so a longer text must still fit the version field.
constexpr const char* kVersion = "0.0.0.0";

// The player pinned for the length of one call; null (after the log lines) when
// the handle is not registered.
std::shared_ptr<Velplayer> lookup(int64_t h, const char* exportName)
{
    // The shared_ptr keeps the player alive for the caller even if another thread closes the
    // handle meanwhile; Close takes it out of the registry but cannot destroy it before this copy
    // is gone. The cast to long affects the log line only.
    auto player = PlayerManager::instance().find(h);
    if (!player)
        engineLog(3, "%s %s cannot find player h = %ld \n", kTag, exportName, static_cast<long>(h));
    return player;
}

// Everything is set before add, because from then on other threads can find the player through its
// handle. The caller's shared_ptr is moved in, so the caller must not use it afterwards.
int64_t registerPlayer(std::shared_ptr<Velplayer> player, const char* sid)
{
    player->enableAvSync();
    player->setSid(sid);
    return PlayerManager::instance().add(std::move(player));
}

}  // namespace

extern "C" {

// ---- Library and logging ----

int64_t ZU_ROVAR_Velplayer_Init(void)
{
    engineLog(2, "velplayer：version is %s \n", kVersion);
    return 0;
}

int64_t ZU_ROVAR_Velplayer_Cleanup(void)
{
    return 0;
}

int64_t ZU_ROVAR_Velplayer_GetLibraryInfo(LibraryInfo* info)
{
    if (!info)
        return VEL_ERR_UNKNOWN_HANDLE;
    // Only the two texts are written: older hosts pass records of their own size.
    std::memcpy(info->version, kVersion, std::strlen(kVersion) + 1);
    std::memcpy(info->name, "velplayer", sizeof "velplayer");
    return 0;
}

void ZU_ROVAR_Velplayer_setLog(uint8_t enable, int32_t minimumLevel)
{
    vel::setLogEnabled(enable != 0, minimumLevel);
}

void ZU_ROVAR_Velplayer_setLogCallBack(VelLogCallback callback)
{
    vel::setLogCallback(callback);
}

// These three are exported with empty bodies: a host may call them, and nothing happens.
void ZU_ROVAR_VELPLAYER_SetTransportLog(void) {}
void ZU_ROVAR_Velplayer_SetLogPrint(void) {}
void ZU_ROVAR_Velplayer_closeIosAudioDevice(void) {}

int32_t now(void)
{
    // The tick is cut to 32 signed bits. Past 2147483647 ms, about 24.8 days, the value turns
    // negative, so compare two readings by their unsigned difference rather than by which is
    // larger.
    return static_cast<int32_t>(vel::tickMs());
}

// ---- Opening, starting and closing ----

int64_t ZU_ROVAR_Velplayer_OpenVideoUrl(const char* url, const char* sid, int32_t appFlag)
{
    engineLog(2, "%s Velplayer_OpenVideoUrl\n", kTag);
    PlayerManager::instance();
    std::shared_ptr<Velplayer> player(new (std::nothrow) Velplayer(true, nullptr));
    if (!player)
        return 0;
    if (appFlag) {
        player->setAppFlag(true);
        engineLog(2, "%s Velplayer set app name live_pellin_v2 \n", kTag);
    }
    // create receives the player, so the app flag is set before it. If it gives no reader, the
    // player has not been registered yet and there is no handle to take back.
    std::unique_ptr<vel::FfmpegWrap> reader = vel::FfmpegWrap::create(*player, url);
    if (!reader) {
        engineLog(4, "%s openVideoUrl m_ffmpegWrap is null\n", kTag);
        return 0;
    }
    // Looks for the scheme anywhere in the text, not only at its start, and is case sensitive.
    player->setRtsp(std::strstr(url, "rtsp://") != nullptr);
    // The player owns the reader from here on, and has it before registration makes the handle
    // usable.
    player->setLiveSource(std::move(reader));
    return registerPlayer(std::move(player), sid);
}

// Two failure values are possible: VEL_ERR_UNKNOWN_HANDLE for a null session and 0 when the player
// cannot be allocated. A caller has to test for both before using the handle.
int64_t ZU_ROVAR_Velplayer_Open(const PlaySession* session, const char* sid)
{
    if (!session)
        return VEL_ERR_UNKNOWN_HANDLE;
    engineLog(2, "%s Velplayer_Open \n", kTag);
    PlayerManager::instance();
    std::shared_ptr<Velplayer> player(new (std::nothrow) Velplayer(true, session));
    if (!player)
        return 0;
    const int64_t handle = registerPlayer(std::move(player), sid);
    engineLog(2, "%s Velplayer_Open success handle = %ld \n", kTag, static_cast<long>(handle));
    return handle;
}

int64_t ZU_ROVAR_Velplayer_OpenHls(const char* url, void* opaqueA, int64_t startPositionMs, void* opaqueB,
                                   void* opaqueC, int32_t accurateSeek, const char* sid)
{
    engineLog(2, "%s Velplayer_OpenHls\n", kTag);
    PlayerManager::instance();
    // hls_player_create converted its result to Velplayer before handing it out as void*, so this
    // cast restores the same type. Null covers both an address that is too long and a failed
    // allocation.
    auto* created = static_cast<Velplayer*>(
        hls_player_create(url, opaqueA, startPositionMs, opaqueB, opaqueC, accurateSeek));
    if (!created)
        return 0;
    // The object is really a vel::mediaplayer but is owned and deleted as a Velplayer, which
    // relies on a virtual destructor in the base.
    const int64_t handle = registerPlayer(std::shared_ptr<Velplayer>(created), sid);
    engineLog(2, "%s Velplayer_OpenHls success handle = %ld\n", kTag, static_cast<long>(handle));
    return handle;
}

int64_t ZU_ROVAR_Velplayer_SetPlaySession(int64_t h, const PlaySession* session)
{
    if (!session)
        return VEL_ERR_UNKNOWN_HANDLE;
    auto player = lookup(h, "Velplayer_SetPlaySession");
    return player ? player->setPlaySession(*session) : VEL_ERR_UNKNOWN_HANDLE;
}

int64_t ZU_ROVAR_Velplayer_Play_Live(int64_t h)
{
    auto player = lookup(h, "Velplayer_Play_Live");
    return player ? player->playLive() : VEL_ERR_UNKNOWN_HANDLE;
}

// Only logs: playback is not touched, and the result is 0 even for an unknown handle. Ending a
// player is the work of Close.
int64_t ZU_ROVAR_Velplayer_Stop(int64_t h)
{
    lookup(h, "Velplayer_Stop");
    engineLog(2, "%s Velplayer_Stop h = %ld\n", kTag, static_cast<long>(h));
    return 0;
}

// Takes the player out of the registry first, then shuts it down, then drops it, then detaches its
// shared source. The second argument is ignored. If the call comes from inside one of the player's
// own callbacks, the last three steps are put off through finishLater, so the function can return
// before the player is shut down.
int64_t ZU_ROVAR_Velplayer_Close(int64_t h, int32_t)
{
    if (!lookup(h, "Velplayer_Close"))
        return VEL_ERR_UNKNOWN_HANDLE;
    engineLog(2, "%s Velplayer_Close h = %ld\n", kTag, static_cast<long>(h));
    // Of two closes racing on one handle, both may pass the lookup above, but the one that finds
    // the handle already removed gets null and returns 0. New lookups fail from here on.
    std::shared_ptr<Velplayer> player = PlayerManager::instance().remove(h);
    if (!player)
        return 0;
    engineLog(2, "%s delete the player now %ld \n", kTag, static_cast<long>(h));
    // These are read now because the player may be gone when the source is detached. key is used
    // only to identify the entry and is not dereferenced here.
    const bool shared = player->isShared();
    const int64_t sharedUid = shared ? player->sharedUid() : 0;
    const void* const key = player.get();
    const bool fromOwnCallback = player->callbackGate().insideDelivery();
    if (fromOwnCallback)
        player->closeFromCallback();
    vel::SharedSourceTable& sources = PlayerManager::instance().sharedSources();
    // The lambda takes over the local pointer, which is empty afterwards, and is mutable so that
    // it can reset its own copy. sources is held by reference, so the table must outlive a
    // teardown that runs later.
    auto teardown = [player = std::move(player), shared, sharedUid, key, &sources]() mutable {
        // Outside the registry lock; calls still holding the player see it closed.
        player->shutdown();
        // Drops this reference only. If another call still pins the player, its destructor runs
        // when that call ends, but shutdown has already been done.
        player.reset();
        // The player's engine is closed: nothing reads through the source for it any more.
        if (shared)
            sources.remove(sharedUid, key);
    };
    // This thread may be one the teardown joins: it finishes once the callback returned.
    if (fromOwnCallback)
        PlayerManager::instance().finishLater(std::move(teardown));
    else
        teardown();
    // Also logged when the teardown was only queued.
    engineLog(2, "%s Velplayer_Close end\n", kTag);
    return 0;
}

// Accepted for any handle and ignored; the handle is not even looked up.
int64_t ZU_ROVAR_Velplayer_SetLatencyType(int64_t, int32_t)
{
    return 0;
}

// ---- Playback control ----

int64_t ZU_ROVAR_Velplayer_Pause(int64_t h, uint32_t pause, uint32_t withAudio)
{
    auto player = lookup(h, "Velplayer_Pause");
    return player ? player->pause(pause, withAudio) : VEL_ERR_UNKNOWN_HANDLE;
}

int64_t ZU_ROVAR_Velplayer_PauseMs(int64_t h, int32_t pause)
{
    auto player = lookup(h, "Velplayer_PauseMs");
    // Despite the name, no time is involved: it is Pause with the audio flag fixed to 1. The cast
    // keeps any nonzero value nonzero; -1 becomes 4294967295.
    return player ? player->pause(static_cast<uint32_t>(pause), 1) : VEL_ERR_UNKNOWN_HANDLE;
}

int64_t ZU_ROVAR_Velplayer_SeekTo(int64_t h, uint32_t positionMs, uint32_t accurate)
{
    auto player = lookup(h, "Velplayer_SeekTo");
    return player ? player->seekTo(positionMs, accurate) : VEL_ERR_UNKNOWN_HANDLE;
}

// The error code shares the return value with the position, so compare with VEL_ERR_UNKNOWN_HANDLE
// before using the number.
int64_t ZU_ROVAR_Velplayer_Position(int64_t h)
{
    auto player = lookup(h, "Velplayer_Position");
    return player ? player->position() : VEL_ERR_UNKNOWN_HANDLE;
}

void ZU_ROVAR_Velplayer_setPlayBackRate(int64_t h, float rate)
{
    if (auto player = lookup(h, "Velplayer_setPlayBackRate"))
        player->setPlayBackRate(rate);
}

void ZU_ROVAR_Velplayer_setPlayMode(int64_t h, uint32_t mode)
{
    if (auto player = lookup(h, "Velplayer_setPlayMode"))
        player->setPlayMode(static_cast<int32_t>(mode));
}

void ZU_ROVAR_Velplayer_setStreamType(int64_t h, uint32_t type)
{
    if (auto player = lookup(h, "Velplayer_setStreamType"))
        player->setStreamType(static_cast<int32_t>(type));
}

void ZU_ROVAR_Velplayer_inBackGround(int64_t h, uint8_t flag)
{
    if (auto player = lookup(h, "Velplayer_inBackGround"))
        player->setInBackground(flag != 0);
}

void ZU_ROVAR_Velplayer_enableBufferingLogic(int64_t h, uint8_t flag)
{
    if (auto player = lookup(h, "Velplayer_enableBufferingLogic"))
        player->enableBufferingLogic(flag != 0);
}

void ZU_ROVAR_Velplayer_setPreviewDuration(int64_t h, uint32_t ms)
{
    if (auto player = lookup(h, "Velplayer_setPreviewDuration"))
        player->setPreviewDuration(ms);
}

void ZU_ROVAR_Velplayer_set(int64_t h, const PlayerSettings* settings)
{
    auto player = lookup(h, "Velplayer_set");
    if (player && settings)
        player->settingsStore().set(*settings);
}

void ZU_ROVAR_Velplayer_getSettings(int64_t h, PlayerSettings* settings)
{
    auto player = lookup(h, "Velplayer_getSettings");
    // When nothing is copied the caller's record stays as it was, so it should hold sensible
    // values beforehand.
    if (player && settings)
        *settings = player->settingsStore().get();
}

// The two unnamed pointers are accepted and ignored; only the key text and its type go on to the
// player.
void ZU_ROVAR_Velplayer_setDecryptKey(int64_t h, const char* key, const void*, int32_t keyType, const void*)
{
    auto player = lookup(h, "Velplayer_setDecryptKey");
    if (!player)
        return;
    // The key itself never reaches the log.
    engineLog(2, "%s Velplayer_setDecryptKey h = %ld type = %d\n", kTag, static_cast<long>(h), keyType);
    player->setDecryptKey(key, keyType);
}

void ZU_ROVAR_Velplayer_setTransport(int64_t h, int32_t protocol)
{
    if (auto player = lookup(h, "Velplayer_setTransport"))
        player->setTransport(protocol);
}

int64_t ZU_ROVAR_Velplayer_setRefer(int64_t h, const char* referer)
{
    if (auto player = lookup(h, "Velplayer_setRefer"))
        player->setReferer(referer);
    // Zero is returned for an unknown handle as well; only the log shows that nothing was set.
    return 0;
}

void ZU_ROVAR_Velplayer_setHeaders(int64_t h, const char* headers)
{
    if (auto player = lookup(h, "Velplayer_setHeaders"))
        player->setHeaders(headers);
}

void ZU_ROVAR_Velplayer_setCacheFilePath(int64_t h, const char* path, int64_t readLimit, int64_t maxCacheFileSize)
{
    if (auto player = lookup(h, "Velplayer_setCacheFilePath"))
        player->setCacheFilePath(path, readLimit, maxCacheFileSize);
}

// This and the next two cache calls report an unknown handle as -1, not as VEL_ERR_UNKNOWN_HANDLE.
int64_t ZU_ROVAR_Velplayer_stopCache(int64_t h, int64_t* positionOut, uint32_t force)
{
    auto player = lookup(h, "Velplayer_stopCache");
    return player ? player->stopCache(positionOut, force) : -1;
}

int64_t ZU_ROVAR_Velplayer_resumeCache(int64_t h)
{
    auto player = lookup(h, "Velplayer_resumeCache");
    return player ? player->resumeCache() : -1;
}

int64_t ZU_ROVAR_Velplayer_getCacheDuration(int64_t h)
{
    auto player = lookup(h, "Velplayer_getCacheDuration");
    return player ? player->getCacheDuration() : -1;
}

void ZU_ROVAR_Velplayer_setShared(int64_t h, int32_t streamId, int32_t master, const char* name, int64_t uid)
{
    auto player = lookup(h, "Velplayer_setShared");
    if (!player)
        return;
    engineLog(2, "%s set shared for %s stream_id %d master %d uid %lld \n", kTag,
              vel::ffx::addressForLog(name ? name : "").c_str(), streamId, master, static_cast<long long>(uid));
    // Only a recorded-stream player reads through a source, and a player joins one source
    // once: the table keeps the player's address until its Close removes it.
    if (player->liveKind() || player->isShared()) {
        engineLog(3, "%s set shared refused for h = %ld \n", kTag, static_cast<long>(h));
        return;
    }
    // For example, the first player of uid 9 makes the source and is set up with 1, and a second
    // player of uid 9 joins it with 0. If that second one is refused its stream id, it still gets
    // the source but with kNoStream as its stream. Without a source, the player is left unchanged.
    const auto attachment = PlayerManager::instance().sharedSources().attach(uid, name, player.get(), streamId);
    if (!attachment.source)
        return;
    // The first player of a uid made the source and is its master; the caller's flag is not used.
    player->setSharedSource(attachment.created ? 1 : 0, attachment.source);
    // A player refused its stream id must not read the packets of the player that has it.
    player->setSharedStream(attachment.refused ? vel::SharedSourceTable::kNoStream : streamId, master, uid);
}

void ZU_ROVAR_Velplayer_addToGroup(int64_t h, int32_t groupId)
{
    if (auto player = lookup(h, "Velplayer_addToGroup"))
        player->addToGroup(PlayerManager::instance().groups(), groupId);
}

void ZU_ROVAR_Velplayer_removeGroup(int64_t h)
{
    engineLog(1, "%s Velplayer_removeGroup  handle = %ld \n", kTag, static_cast<long>(h));
    if (auto player = lookup(h, "Velplayer_removeGroup"))
        player->removeGroup();
}

// ---- Callbacks and taps ----

int64_t ZU_ROVAR_Velplayer_SetMsgCallBack(VelMsgCallback callback, int64_t user, int64_t h)
{
    // A zero handle means the user value names the player.
    const int64_t target = h == 0 ? user : h;
    // With h 0 and user 42 the player is 42; with h 7 and user 42 it is 7. The callback is
    // registered with 42 in both cases. A host that passes 0 by mistake therefore reaches
    // whichever player its user value names.
    auto player = lookup(target, "Velplayer_SetMsgCallBack");
    return player ? player->setMsgCallBack(callback, user) : VEL_ERR_UNKNOWN_HANDLE;
}

int64_t ZU_ROVAR_Velplayer_SetVelVideoFrameCallBack(int64_t h, VelVideoFrameCallback callback, int64_t user)
{
    if (auto player = lookup(h, "Velplayer_SetVelVideoFrameCallBack"))
        return player->setVideoFrameCallback(callback, user);
    return 0;
}

int64_t ZU_ROVAR_Velplayer_SetBDCallBack(int64_t h, uint32_t window, VelBandwidthCallback callback, int64_t ctx)
{
    auto player = lookup(h, "Velplayer_SetBDCallBack");
    return player ? player->setBandwidthCallback(window, callback, ctx) : VEL_ERR_UNKNOWN_HANDLE;
}

int64_t ZU_ROVAR_Velplayer_SetPXPlayStateCallBack(int64_t h, uint32_t intervalSeconds, VelPlayStateCallback callback)
{
    auto player = lookup(h, "Velplayer_SetPXPlayStateCallBack");
    return player ? player->setPlayStateCallback(intervalSeconds, callback) : VEL_ERR_UNKNOWN_HANDLE;
}

int64_t ZU_ROVAR_Velplayer_SetVelPacketCallBack(int64_t h, VelPacketCallback callback, int64_t user)
{
    auto player = lookup(h, "Velplayer_SetVelPacketCallBack");
    return player ? player->setVelPacketCallBack(callback, user) : VEL_ERR_UNKNOWN_HANDLE;
}

void ZU_ROVAR_Velplayer_setAudioSourceCallback(int64_t h, VelAudioSourceCallback callback, int64_t user,
                                               int64_t baseTimeMs, void* buffer, int32_t bufferLength)
{
    if (auto player = lookup(h, "Velplayer_setAudioSourceCallback"))
        player->setAudioSourceCallback(callback, user, baseTimeMs, buffer, bufferLength);
}

void ZU_ROVAR_Velplayer_enableAnalyzeSei(int64_t h, int32_t enable, int32_t displayedOnly)
{
    if (auto player = lookup(h, "Velplayer_enableAnalyzeSei"))
        player->enableAnalyzeSei(enable != 0, displayedOnly != 0);
}

// ---- Audio ----

int64_t ZU_ROVAR_Velplayer_PlaySound(int64_t h)
{
    auto player = lookup(h, "Velplayer_PlaySound");
    return player ? player->playSound() : VEL_ERR_UNKNOWN_HANDLE;
}

int64_t ZU_ROVAR_Velplayer_StopSound(int64_t h)
{
    auto player = lookup(h, "Velplayer_StopSound");
    return player ? player->stopSound() : VEL_ERR_UNKNOWN_HANDLE;
}

int64_t ZU_ROVAR_Velplayer_setAudioVolume(int64_t h, float volume)
{
    if (auto player = lookup(h, "Velplayer_setAudioVolume"))
        return player->setAudioVolume(volume);
    return 0;
}

int64_t ZU_ROVAR_Velplayer_getAudioVolume(int64_t h, float* volume)
{
    if (!volume)
        return VEL_ERR_UNKNOWN_HANDLE;
    // For an unknown handle the result is 0 and *volume is not written, so the caller should set
    // it beforehand.
    if (auto player = lookup(h, "Velplayer_getAudioVolume"))
        return player->getAudioVolume(*volume);
    return 0;
}

int64_t ZU_ROVAR_Velplayer_getAudioInfo(int64_t h, int32_t* info)
{
    auto player = lookup(h, "Velplayer_getAudioInfo");
    return player ? player->getAudioInfo(info) : -1;
}

int32_t ZU_ROVAR_Velplayer_getAudioVolumeHeight(int64_t h)
{
    auto player = lookup(h, "Velplayer_getAudioVolumeHeight");
    // Zero for an unknown handle cannot be told from a real height of 0.
    return player ? player->getAudioVolumeHeight() : 0;
}

// Checks the handle and logs; nothing in the player is reset.
void ZU_ROVAR_Velplayer_resetAudioRender(int64_t h)
{
    if (!lookup(h, "Velplayer_resetAudioRender"))
        return;
    engineLog(2, "%s Velplayer_resetAudioRender h = %ld\n", kTag, static_cast<long>(h));
}

// ---- Video ----

void ZU_ROVAR_Velplayer_setView(int64_t h, void* nativeWindow)
{
    if (auto player = lookup(h, "Velplayer_setView"))
        player->setView(nativeWindow);
}

int64_t ZU_ROVAR_Velplayer_Snap(int64_t h, const char* path)
{
    auto player = lookup(h, "Velplayer_Snap");
    // && binds tighter than ?:, so snap runs only with both a player and a path. A null path gives
    // the unknown-handle code without a log line when the player exists.
    return player && path ? player->snap(path) : VEL_ERR_UNKNOWN_HANDLE;
}

int32_t ZU_ROVAR_Velplayer_getVideoFrame(int64_t h, VelVideoFrame* frame)
{
    auto player = lookup(h, "Velplayer_getVideoFrame");
    return player ? player->getVideoFrame(frame) : -1;
}

// A frame has to come back before Close: afterwards the lookup fails and the frame reaches no
// player.
void ZU_ROVAR_Velplayer_releaseVideoFrame(int64_t h, VelVideoFrame* frame)
{
    if (auto player = lookup(h, "Velplayer_releaseVideoFrame"))
        player->releaseVideoFrame(frame);
}

void ZU_ROVAR_Velplayer_halfDisplay(int64_t h, int32_t flag)
{
    if (auto player = lookup(h, "Velplayer_halfDisplay"))
        player->setHalfDisplay(flag != 0);
}

int64_t ZU_ROVAR_Velplayer_getCurrentStreamTime(int64_t h)
{
    auto player = lookup(h, "Velplayer_getCurrentStreamTime");
    return player ? player->currentStreamTime() : -1;
}

void ZU_ROVAR_Velplayer_getMediaInfo(int64_t h, VelMediaInfo* info)
{
    auto player = lookup(h, "Velplayer_getMediaInfo");
    if (player && info)
        *info = player->mediaInfo();
}

void ZU_ROVAR_Velplayer_getStatus(int64_t h, PlayerStatus* status)
{
    auto player = lookup(h, "Velplayer_getStatus");
    if (player && status)
        player->getStatus(*status);
}

const char* ZU_ROVAR_Velplayer_getHwDecoderName(int64_t h)
{
    // The name is fixed and does not reflect which decoder the player really uses. It is a string
    // literal, so the caller must not free it.
    return lookup(h, "Velplayer_getHwDecoderName") ? "ffmpeg.mediacodec" : nullptr;
}

int64_t ZU_ROVAR_Velplayer_getAVSync(int64_t h)
{
    // Looked up only for the log line; the result is 0 for every handle.
    lookup(h, "Velplayer_getAVSync");
    return 0;
}

// This call and the four after it, rotate, setTranslate, setDisplayMode and clear, check the
// handle and log what they were given; they change nothing in the player, so the picture stays as
// it was.
void ZU_ROVAR_Velplayer_setRenderless(int64_t h, int32_t flag)
{
    if (!lookup(h, "Velplayer_setRenderless"))
        return;
    engineLog(2, "%s Velplayer_setRenderless h = %ld flag = %d\n", kTag, static_cast<long>(h), flag);
}

void ZU_ROVAR_Velplayer_rotate(int64_t h, float angle, float x, float y, float z)
{
    if (!lookup(h, "Velplayer_rotate"))
        return;
    engineLog(2, "%s Velplayer_rotate h = %ld angle = %f x = %f y = %f z = %f\n", kTag, static_cast<long>(h),
              static_cast<double>(angle), static_cast<double>(x), static_cast<double>(y), static_cast<double>(z));
}

void ZU_ROVAR_Velplayer_setTranslate(int64_t h, float x, float y)
{
    if (!lookup(h, "Velplayer_setTranslate"))
        return;
    engineLog(2, "%s Velplayer_setTranslate h = %ld x = %f y = %f\n", kTag, static_cast<long>(h),
              static_cast<double>(x), static_cast<double>(y));
}

void ZU_ROVAR_Velplayer_setDisplayMode(int64_t h, int32_t mode)
{
    if (!lookup(h, "Velplayer_setDisplayMode"))
        return;
    engineLog(2, "%s Velplayer_setDisplayMode h = %ld mode = %d\n", kTag, static_cast<long>(h), mode);
}

void ZU_ROVAR_Velplayer_clear(int64_t h)
{
    if (!lookup(h, "Velplayer_clear"))
        return;
    engineLog(2, "%s Velplayer_clear h = %ld\n", kTag, static_cast<long>(h));
}

// ---- Stream input and recording ----

int64_t ZU_ROVAR_Velplayer_writeStream(int64_t h, uint32_t type, const void* data, int32_t length, int64_t ptsMs,
                                       int64_t dtsMs, int32_t key, const AudioParams* audioParams)
{
    auto player = lookup(h, "Velplayer_writeStream");
    return player ? player->writeStream(type, data, length, ptsMs, dtsMs, key, audioParams) : -1;
}

int32_t ZU_ROVAR_Velplayer_initRecorder(int64_t h, const char* path, const char* format, const RecorderParams* params)
{
    // Each recorder call pins the player on its own, so a Close can fall between them; the next
    // one then returns -1.
    auto player = lookup(h, "Velplayer_initRecorder");
    return player ? player->initRecorder(path, format, params) : -1;
}

int32_t ZU_ROVAR_Velplayer_startRecorder(int64_t h)
{
    auto player = lookup(h, "Velplayer_startRecorder");
    return player ? player->startRecorder() : -1;
}

int32_t ZU_ROVAR_Velplayer_stopRecorder(int64_t h)
{
    auto player = lookup(h, "Velplayer_stopRecorder");
    return player ? player->stopRecorder() : -1;
}

}  // extern "C"
