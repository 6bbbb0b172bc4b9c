// Finds the sample rate and channel count of a host-fed audio stream by decoding its first frame.
#pragma once

#include <cstdint>

extern "C" {
#include <libavcodec/codec_id.h>
}

namespace vel {

struct AudioFormat {
    int32_t sampleRate = 0;
    int32_t channels = 0;
};

// False (after a log line) when the frame cannot be decoded.
bool probeAudioFormat(AVCodecID codecId, const void* data, int32_t length, AudioFormat& format);

}  // namespace vel
