// Codec of a packet by its parameter sets.
#include "video/annexb_codec_probe.h"

#include "video/nal_units.h"

extern "C" {
#include <libavcodec/codec_id.h>
}

namespace vel {
namespace {

// HEVC unit types of the video, sequence and picture parameter sets.
constexpr int32_t kHevcVps = 32;
constexpr int32_t kHevcSps = 33;
constexpr int32_t kHevcPps = 34;
// H.264 unit types of the sequence and picture parameter sets.
constexpr int32_t kH264Sps = 7;
constexpr int32_t kH264Pps = 8;

}  // namespace

int32_t probeAnnexBCodec(const MediaPacket& packet)
{
    if (!packet.payload || packet.size <= 0)
        return AV_CODEC_ID_NONE;
    const uint8_t* data = packet.payload;
    const auto size = static_cast<size_t>(packet.size);
    bool hevcVps = false, hevcSps = false, hevcPps = false;
    bool h264Sps = false, h264Pps = false;
    size_t at = 0;
    while (at < size) {
        const int32_t startCode = startCodeLength(data + at, size - at);
        if (startCode == 0) {
            ++at;
            continue;
        }
        const size_t header = at + static_cast<size_t>(startCode);
        if (header + 2 <= size) {
            const uint8_t first = data[header];
            const uint8_t second = data[header + 1];
            // HEVC: forbidden bit and the layer id's top bit clear, layer 0, temporal id plus one not 0.
            if ((first & 0x81) == 0 && (second & 0xF8) == 0 && (second & 0x07) != 0) {
                const int32_t type = nalType(first, kCodecHevc);
                hevcVps |= type == kHevcVps;
                hevcSps |= type == kHevcSps;
                hevcPps |= type == kHevcPps;
            }
            // H.264: forbidden bit clear, parameter sets are referenced.
            if ((first & 0x80) == 0 && (first & 0x60) != 0) {
                const int32_t type = nalType(first, kCodecH264);
                h264Sps |= type == kH264Sps;
                h264Pps |= type == kH264Pps;
            }
        }
        at = nalUnitEnd(data, size, at);
    }
    if (hevcVps && hevcSps && hevcPps)
        return AV_CODEC_ID_HEVC;
    if (h264Sps && h264Pps)
        return AV_CODEC_ID_H264;
    return AV_CODEC_ID_NONE;
}

}  // namespace vel
