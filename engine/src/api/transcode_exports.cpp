// Remux exports: look after the job record and forward to it.
#include "velplayer_api.h"

#include "foundation/engine_log.h"
#include "remux/transcode.h"

#include <cstdint>
#include <new>

extern "C" {

Transcode* ZU_ROVAR_Transcode_create(void)
{
    return new (std::nothrow) Transcode();
}

int32_t ZU_ROVAR_Trancode_startRemux(Transcode* job, const char* url, int64_t startMs, int64_t endMs, const char* key,
                                     int32_t keyType, const char* outputPath, TranscodeCallback callback, int64_t user)
{
    if (!job || !url || !outputPath)
        return -1;
    Transcode::Request request;
    request.url = url;
    request.outputPath = outputPath;
    request.key = key ? key : "";
    request.startMs = startMs;
    request.endMs = endMs;
    request.keyType = keyType;
    request.callback = callback;
    request.user = user;
    return job->start(std::move(request));
}

int32_t ZU_ROVAR_Transcode_stopRemux(Transcode* job)
{
    if (!job)
        return -1;
    // The job in plain hex, whole (a pointer does not fit %x's 32 bits).
    vel::engineLog(2, "%s cancel download %llx \n", "[transcode]",
                   static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(job)));
    job->stop();
    return 0;
}

int32_t ZU_ROVAR_Transcode_close(Transcode* job)
{
    if (!job)
        return -1;
    job->close();
    return 0;
}

}  // extern "C"
