// What one recording is made of: the caller's parameters merged with the
// stream's media information.
#pragma once

#include "velplayer_api.h"

#include <cstdint>
#include <string>

namespace vel {

struct RecorderSettings {
    std::string path;
    std::string format;  // container short name; "gif" records an animated GIF
    int32_t width = 0;
    int32_t height = 0;
    int32_t videoBitrate = 0;  // units of 8000 bit/s; 0 selects constant quality
    int32_t audioBitrate = 0;  // bit/s
    int32_t sampleRate = 0;
    int32_t channels = 0;  // the encoder's: 1 or 2, 0 for no audio
    int32_t minFrameIntervalMs = 0;
    int32_t frameRate = 0;  // as requested; 0 takes the stream's
    int32_t rotate = 0;     // clockwise degrees
    int32_t streamFrameRate = 0;

    bool gif() const { return format == "gif"; }
    // The rate the video is encoded at.
    int32_t effectiveFrameRate() const;
};

inline constexpr int32_t kRecorderAudioBitrate = 122880;

// params may be null; the stream's values come from media.
RecorderSettings makeRecorderSettings(const char* path, const char* format, const RecorderParams* params,
                                      const VelMediaInfo& media);

// The encoder's channel count for a stream's: mono stays mono, stereo stays
// stereo, wider sources are mixed down to mono; anything else records no audio.
int32_t recorderChannels(int32_t streamChannels);

}  // namespace vel
