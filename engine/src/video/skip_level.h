// Decoding cost steps the sync rule asks for when the video lags behind the audio.
#pragma once

#include <cstdint>

namespace vel {

enum SkipLevel : int32_t {
    kSkipNone = 0,
    kSkipLevel1 = 1,
    kSkipLevel2 = 2,
    kSkipLevel3 = 3,
    kSkipLevel5 = 5,
};

// What a level sets on the codec context (FFmpeg discard values).
struct SkipSettings {
    int32_t loopFilter;
    int32_t idct;
    int32_t frame;
    bool idctUnchanged;
    bool fast;
    const char* name;
};

// Null for a level outside the table.
const SkipSettings* skipSettingsFor(int32_t level);

}  // namespace vel
