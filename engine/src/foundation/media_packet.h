// The demuxed packet record readers hand to a player and packet queues store.
#pragma once

#include <cstdint>

namespace vel {

enum MediaPacketKind : int32_t {
    kPacketAudio = 8,
    kPacketVideo = 16,  // H.264, and any video of the live reader
    kPacketHevc = 128,
    kPacketMjpeg = 4096,
};

inline bool isVideoKind(int32_t kind)
{
    return kind == kPacketVideo || kind == kPacketHevc || kind == kPacketMjpeg;
}

struct MediaPacket {
    uint8_t* payload = nullptr;
    int32_t size = 0;
    int32_t kind = 0;
    int32_t sequence = 0;
    int32_t key = 0;
    int64_t pts = 0;       // ms
    int64_t dts = 0;       // ms
    int64_t duration = 0;  // ms
    int64_t reserved = 0;
};

}  // namespace vel
