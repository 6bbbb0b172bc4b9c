// The audio decoder interface shared by the live and recorded audio paths.
#pragma once

#include "foundation/media_packet.h"

#include <cstdint>

extern "C" {
#include <libavcodec/codec_id.h>
#include <libavutil/samplefmt.h>
}

struct AVFormatContext;

namespace vel {

// How the demuxer describes the audio when it knows better than the defaults.
struct AudioInputDescription {
    AVSampleFormat sampleFormat = AV_SAMPLE_FMT_FLTP;
    uint64_t channelMask = 0;  // native-order channel mask; 0 means unknown
};

// One decoded block: interleaved signed 16-bit PCM owned by the decoder.
struct DecodedAudio {
    const uint8_t* pcm = nullptr;
    int32_t length = 0;  // bytes
    int32_t flag = 0;
    int64_t pts = 0;  // ms
};

class decoder_base {
public:
    virtual ~decoder_base() = default;
    // Returns 0, or -1 when the decoder could not be opened.
    virtual int init(int32_t sampleRate, int32_t channels, AVCodecID codecId, const AudioInputDescription* input,
                     AVFormatContext* demuxer) = 0;
    // True when the packet produced PCM.
    virtual bool decode(const MediaPacket& packet, DecodedAudio& out) = 0;
    virtual bool open(AVFormatContext* demuxer) = 0;
};

}  // namespace vel
