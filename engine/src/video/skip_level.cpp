// The skip-level table.
#include "video/skip_level.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace vel {
namespace {

// Maps a skip level to the FFmpeg discard values and flags for the codec context. The entries are
// constants that live for the whole run, so a returned pointer can be kept and is never freed.
constexpr SkipSettings kNone{AVDISCARD_DEFAULT, AVDISCARD_DEFAULT, AVDISCARD_DEFAULT, false, false,
                             "VELPLAYER_SKIP_NONE"};
// Nothing refers to the frames dropped here, so later frames still decode correctly.
constexpr SkipSettings kLevel1{AVDISCARD_NONREF, AVDISCARD_NONREF, AVDISCARD_NONREF, false, false,
                               "VELPLAYER_SKIP_LEVEL1"};
constexpr SkipSettings kLevel2{AVDISCARD_NONREF, AVDISCARD_BIDIR, AVDISCARD_NONREF, false, true,
                               "VELPLAYER_SKIP_LEVEL2"};
// Skipping the loop filter on reference frames too lets errors build up until the next intra
// frame.
constexpr SkipSettings kLevel3{AVDISCARD_ALL, AVDISCARD_BIDIR, AVDISCARD_NONREF, false, true,
                               "VELPLAYER_SKIP_LEVEL3"};
constexpr SkipSettings kLevel5{AVDISCARD_ALL, AVDISCARD_DEFAULT, AVDISCARD_NONINTRA, true, true,
                               "VELPLAYER_SKIP_LEVEL5"};

}  // namespace

const SkipSettings* skipSettingsFor(int32_t level)
{
    switch (level) {
    case kSkipNone: return &kNone;
    case kSkipLevel1: return &kLevel1;
    case kSkipLevel2: return &kLevel2;
    case kSkipLevel3: return &kLevel3;
    case kSkipLevel5: return &kLevel5;
    default: return nullptr;
    }
}

}  // namespace vel
