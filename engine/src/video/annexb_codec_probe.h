// Which of H.264 and HEVC a packet in start-code form holds, by the parameter
// sets it carries: a lesson may change its video codec at a discontinuity that
// its container does not announce, and its demuxer then cuts the new codec's
// units along the old one's rules, so a key frame's parameter sets and its
// slices may come in different packets.
#pragma once

#include "foundation/media_packet.h"

#include <cstdint>

namespace vel {

// AV_CODEC_ID_HEVC for a packet with HEVC's video, sequence and picture
// parameter sets, AV_CODEC_ID_H264 for one with H.264's sequence and picture
// parameter sets, else AV_CODEC_ID_NONE. Each header is read with the other
// codec's reserved bits, so neither is taken for the other.
int32_t probeAnnexBCodec(const MediaPacket& packet);

}  // namespace vel
