// The host's look at each demuxed packet of a recorded stream: the packet is
// described as a VelPacket (codec kind, NAL layout, ADTS framing), handed to the
// host's callback, and the host may hand back data that replaces the packet's.
#pragma once

#include "velplayer_api.h"

#include <cstdint>

struct AVPacket;

namespace vel {

// VelPacket codec kind of an FFmpeg codec id.
int32_t velPacketCodecKind(int32_t codecId);
// 1 for length-prefixed H.264/HEVC data, 0 for start codes. For inputs that carry
// start codes, data that does not start with a 4-byte one gets its first three
// bytes set to 00 00 01: `data` must be writable.
int32_t velPacketNalFormat(const char* formatName, uint8_t* data, int32_t size);
// 1 when the AAC data carries ADTS headers.
int32_t velPacketAdts(const char* formatName, const uint8_t* data, int32_t size);

// The alloc/free pair handed to the host's callback.
const VelPacketHelpers* velPacketHelpers();

// Runs `callback` over `packet` (demuxed from an input of `formatName` with codec
// `codecId`). The packet is made writable first: its data may be shared with
// other references. False when it could not be.
bool runVelPacketHook(AVPacket* packet, int32_t codecId, const char* formatName, VelPacketCallback callback,
                      int64_t user);

}  // namespace vel
