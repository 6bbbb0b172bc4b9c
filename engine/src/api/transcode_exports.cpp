// Remux exports. The remux worker is not part of this build: no job can be made,
// and every call on a job answers its failure value.
#include "velplayer_api.h"

extern "C" {

Transcode* ZU_ROVAR_Transcode_create(void)
{
    return nullptr;
}

int32_t ZU_ROVAR_Trancode_startRemux(Transcode*, const char*, int64_t, int64_t, const char*, int32_t, const char*,
                                     TranscodeCallback, int64_t)
{
    return -1;
}

int32_t ZU_ROVAR_Transcode_stopRemux(Transcode*)
{
    return -1;
}

int32_t ZU_ROVAR_Transcode_close(Transcode*)
{
    return -1;
}

}  // extern "C"
