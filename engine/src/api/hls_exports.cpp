// Recorded-stream engine exports. The engine behind them is not part of this build:
// opening answers null, and every call on a handle answers its failure value.
#include "velplayer_api.h"

#include "foundation/engine_log.h"

extern "C" {

void* hls_player_create(const char*, void*, int64_t, void*, void*, int32_t)
{
    vel::engineLog(4, "%s recorded-stream player unavailable\n", "[MediaPlayer]");
    return nullptr;
}

HlsHandle* hls_open(const char*, HlsEventCallback, void*, int64_t, int32_t, const char*, const char*, const char*)
{
    return nullptr;
}

void* hls_setting(HlsHandle*, int32_t, int32_t, int32_t, const char*, int64_t, int64_t, int32_t, int32_t, int32_t,
                  int32_t, int32_t, void*)
{
    return nullptr;
}

void hls_set_decrypt_key(HlsHandle*, const char*, int32_t) {}

int hls_pos_get(HlsHandle*, int64_t*, int64_t*)
{
    return -1;
}

int64_t hls_cache_duration(HlsHandle*)
{
    return -1;
}

int hls_seek(HlsHandle*, int64_t, int32_t)
{
    return -1;
}

int hls_seek_wait(HlsHandle*)
{
    return 0;
}

void hls_seek_complete(HlsHandle*) {}

int hls_close(HlsHandle*)
{
    return 0;
}

void hls_abort(HlsHandle*) {}

int hls_has_stream(HlsHandle*)
{
    return 0;
}

int hls_stop_cache(HlsHandle*, int64_t*, int32_t)
{
    return -1;
}

int hls_resume_cache(HlsHandle*)
{
    return -1;
}

void hls_set_velpacket_callback(HlsHandle*, int32_t) {}

}  // extern "C"
