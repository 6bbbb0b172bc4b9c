// Recorded-stream engine exports: each call holds a user on the handle while it works.
#include "velplayer_api.h"

#include "ffmpeg/ffmpeg_extras.h"
#include "foundation/engine_log.h"
#include "recorded/hls_engine.h"
#include "recorded_player/mediaplayer.h"

#include <cstring>
#include <new>

namespace {

using vel::hls::Context;
using vel::hls::HandleUser;

constexpr const char* kTag = "[MediaPlayer]";

}  // namespace

extern "C" {

// The result leaves as void*, so it must first be a Velplayer pointer, because that is the type
// the caller casts it back to; a vel::mediaplayer pointer could hold another address if the base
// did not sit at its start. A null url skips the length check and reaches the constructor as it
// is. Null comes back both for a refused address and for a failed allocation.
void* hls_player_create(const char* url, void* opaqueA, int64_t startPositionMs, void* opaqueB, void* opaqueC,
                        int32_t accurateStart)
{
    // An address that does not fit the player's field is refused, never cut: a cut
    // address would play something else.
    if (url && std::strlen(url) >= vel::mediaplayer::kUrlField) {
        vel::engineLog(4, "%s hls_player_create refused an address of %zu characters (at most %zu)\n", kTag,
                       std::strlen(url), vel::mediaplayer::kUrlField - 1);
        return nullptr;
    }
    vel::Velplayer* player =
        new (std::nothrow) vel::mediaplayer(url, opaqueA, startPositionMs, opaqueB, opaqueC, accurateStart);
    // The open export takes the address back as the core player.
    return player;
}

HlsHandle* hls_open(const char* url, HlsEventCallback callback, void* user, int64_t startPositionMs,
                    int32_t accurateSeek, const char* sid, const char* referer, const char* headers)
{
    if (!callback || !url)
        return nullptr;
    const size_t length = std::strlen(url);
    // The field must hold the text and its terminator, hence >= here and the copy of length + 1
    // bytes below. With a field of 8, a text of 7 would pass and fill all 8 bytes, and a text of 8
    // would be refused.
    if (length >= vel::hls::kUrlField) {
        vel::engineLog(4, "%s hls_open refused an address of %zu characters (at most %zu)\n", kTag, length,
                       vel::hls::kUrlField - 1);
        return nullptr;
    }
    vel::engineLog(2, "%s hls hls_open test  %s \n", kTag, vel::ffx::addressForLog(url).c_str());
    avformat_network_init();
    auto* ctx = new (std::nothrow) Context();
    if (!ctx) {
        avformat_network_deinit();
        return nullptr;
    }
    std::memcpy(ctx->url, url, length + 1);
    ctx->callback = callback;
    ctx->eventUser.store(user, std::memory_order_release);
    ctx->startPosition = startPositionMs;
    ctx->startAccurate = accurateSeek != 0;
    ctx->sid = sid ? sid : "";
    ctx->referer = referer ? referer : "";
    ctx->headers = headers ? headers : "";
    ctx->handle = vel::hls::makeHandle(ctx, &vel::hls::freeContext, 1);
    // Without a handle no input is allocated, so the single test below catches both failures;
    // ctx->handle then tells which of the two happened and how the context has to be freed.
    ctx->input = ctx->handle ? avformat_alloc_context() : nullptr;
    if (!ctx->input) {
        if (ctx->handle) {
            // Closing frees the context through the handle; nobody holds this handle to hear of it.
            ctx->callback = nullptr;
            vel::hls::closeHandle(ctx->handle);
        } else {
            delete ctx;
            avformat_network_deinit();
        }
        return nullptr;
    }
    // Runs before the caller has received the handle, so the context must be completely filled in
    // by now.
    vel::hls::emitBuffering(ctx);
    return ctx->handle;
}

// Stores the settings and starts the open thread, once per context. After a successful start, a
// later call changes nothing and returns the same thread address. That address points into the
// context, so it must not be used after the context is freed.
void* hls_setting(HlsHandle* handle, int32_t fastOpen, int32_t bufferingFirstMs, int32_t bufferingMaxMs,
                  const char* cachePath, int64_t readLimitMs, int64_t maxCacheFileSize, int32_t reopenTimeoutMs,
                  int32_t useDiscontinuity, int32_t useIpv4, int32_t sharedStreamId, int32_t sharedMaster,
                  void* sharedSource)
{
    if (!handle)
        return nullptr;
    HandleUser user(handle);
    if (!user)
        return nullptr;
    auto* ctx = user.get<Context>();
    if (ctx->threadStarted.exchange(true))
        return &ctx->thread;
    vel::engineLog(2, "%s hls_setting fastopen=%d,buffering_first=%d,buffer_max=%d \n", kTag, fastOpen,
                   bufferingFirstMs, bufferingMaxMs);
    ctx->fastOpen = fastOpen;
    ctx->bufferingFirst = bufferingFirstMs;
    ctx->bufferingMax = bufferingMaxMs;
    // Without a source the stream id and master arguments are ignored. With one, a first amount of
    // 500 and a maximum of 3000 end as 500 for both.
    if (sharedSource) {
        ctx->shared = static_cast<vel::SharedSource*>(sharedSource);
        ctx->sharedStreamId = sharedStreamId;
        ctx->sharedMaster = sharedMaster != 0;
        // Every sink of a shared input rebuffers only up to the first-buffering amount.
        ctx->bufferingMax = bufferingFirstMs;
    }
    ctx->cachePath = cachePath ? cachePath : "";
    if (readLimitMs != 0)
        ctx->readLimit = readLimitMs;
    ctx->maxCacheFileSize = maxCacheFileSize;
    ctx->reopenTimeout = reopenTimeoutMs;
    ctx->useDiscontinuity = useDiscontinuity;
    ctx->useIpv4 = useIpv4;
    {
        std::lock_guard lock(ctx->positionLock);
        ctx->buffering.targetMs = bufferingFirstMs;
    }
    vel::engineLog(2, "%s init set buffering time %d\n", kTag, bufferingFirstMs);
    // The open thread holds a ref on the record until it ends; hls_close joins it.
    vel::hls::addRef(handle);
    // The ref is taken before the start because the thread may run, and even end, before start
    // returns. On failure no thread exists to give it back, so it is dropped here, and clearing
    // threadStarted lets a later call try again and keeps hls_close from joining.
    if (!ctx->thread.start(0, [handle] { vel::hls::openThread(handle); })) {
        vel::hls::dropRef(handle);
        ctx->threadStarted.store(false);
        return nullptr;
    }
    return &ctx->thread;
}

void hls_set_decrypt_key(HlsHandle* handle, const char* key, int32_t keyType)
{
    if (!handle)
        return;
    HandleUser user(handle);
    if (!user)
        return;
    auto* ctx = user.get<Context>();
    ctx->key = key ? key : "";
    ctx->keyType = keyType;
}

int hls_pos_get(HlsHandle* handle, int64_t* positionMs, int64_t* durationMs)
{
    if (!handle)
        return -1;
    HandleUser user(handle);
    if (!user)
        return -1;
    auto* ctx = user.get<Context>();
    std::lock_guard lock(ctx->positionLock);
    // A pending seek hides the real position, so a caller does not see the old place after asking
    // for a new one: with pendingSeek 60000 and positionMs 12000 it reads 60000. Zero is a valid
    // target, so only a negative value means no seek.
    if (positionMs)
        *positionMs = ctx->pendingSeek >= 0 ? ctx->pendingSeek : ctx->buffering.positionMs;
    if (durationMs)
        *durationMs = ctx->buffering.durationMs;
    return 0;
}

int64_t hls_cache_duration(HlsHandle* handle)
{
    if (!handle)
        return -1;
    HandleUser user(handle);
    return user ? vel::hls::cacheDuration(user.get<Context>()) : -1;
}

int hls_seek(HlsHandle* handle, int64_t positionMs, int32_t accurate)
{
    if (!handle)
        return -1;
    HandleUser user(handle);
    return user ? vel::hls::requestSeek(user.get<Context>(), positionMs, accurate) : -1;
}

// Does not wait: it reports whether a seek is still pending. An unusable handle gives 0, so a loop
// polling it ends.
int hls_seek_wait(HlsHandle* handle)
{
    if (!handle)
        return 0;
    HandleUser user(handle);
    if (!user)
        return 0;
    auto* ctx = user.get<Context>();
    std::lock_guard lock(ctx->positionLock);
    return ctx->pendingSeek >= 0 ? 1 : 0;
}

void hls_seek_complete(HlsHandle* handle)
{
    if (!handle)
        return;
    HandleUser user(handle);
    if (!user)
        return;
    auto* ctx = user.get<Context>();
    std::lock_guard lock(ctx->positionLock);
    ctx->accurateSeek = false;
}

int hls_close(HlsHandle* handle)
{
    if (!handle)
        return 0;
    Context* ctx = nullptr;
    {
        HandleUser user(handle);
        ctx = user.get<Context>();
        if (ctx) {
            // The abort must be stored before the join below, or the close would wait for a thread
            // that was not told to stop.
            ctx->state.store(vel::hls::kAborting, std::memory_order_release);
            ctx->eventUser.store(nullptr, std::memory_order_release);
        }
    }
    // The context lives on while the open thread holds its user, so its thread is safe to join.
    if (ctx && ctx->threadStarted.load(std::memory_order_acquire)) {
        const uint32_t tid = ctx->threadId.load(std::memory_order_acquire);
        vel::engineLog(2, "%s hls_close wait object tid %u start \n", kTag, tid);
        ctx->thread.join();
        vel::engineLog(2, "%s hls_close wait object tid %u end \n", kTag, tid);
    }
    // closeHandle may free the record, so the count is read first. It leaves out the ref this
    // close gives up: 3 read here returns 2.
    const int32_t refsLeft = handle->refs.load(std::memory_order_acquire) - 1;
    vel::hls::closeHandle(handle);
    return refsLeft;
}

// Only signals: it neither joins the thread nor releases the handle, so hls_close is still needed.
void hls_abort(HlsHandle* handle)
{
    if (!handle)
        return;
    HandleUser user(handle);
    if (user)
        user.get<Context>()->state.store(vel::hls::kAborting, std::memory_order_release);
}

int hls_has_stream(HlsHandle* handle)
{
    if (!handle)
        return 0;
    HandleUser user(handle);
    return user && user.get<Context>()->streamsOpen.load(std::memory_order_acquire) ? 1 : 0;
}

int hls_stop_cache(HlsHandle* handle, int64_t* positionMs, int32_t force)
{
    if (!handle)
        return -1;
    HandleUser user(handle);
    return user ? vel::hls::stopCache(user.get<Context>(), positionMs, force) : -1;
}

int hls_resume_cache(HlsHandle* handle)
{
    if (!handle)
        return -1;
    HandleUser user(handle);
    if (!user)
        return -1;
    int32_t stopped = vel::hls::kCacheStopped;
    // The exchange succeeds only from kCacheStopped, so a resume cannot bring an aborting context
    // back to running. The result is 0 whether or not the state changed.
    user.get<Context>()->state.compare_exchange_strong(stopped, vel::hls::kRunning, std::memory_order_acq_rel);
    return 0;
}

void hls_set_velpacket_callback(HlsHandle* handle, int32_t enable)
{
    if (!handle)
        return;
    HandleUser user(handle);
    if (user)
        user.get<Context>()->packetEvent.store(enable != 0, std::memory_order_release);
}

}  // extern "C"
