// Test helper: a media file split into the elementary-stream frames a host
// hands to writeStream (Annex B video, ADTS AAC), in file order.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace vel::test {

struct StreamFrame {
    uint32_t type;  // writeStream type: 1 H.264, 2 HEVC, 9 MJPEG, 3 AAC
    std::string bytes;
    int64_t pts;  // ms
    int64_t dts;  // ms
    int32_t key;
    bool video() const { return type != 3; }
};

struct StreamFrames {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<StreamFrame> frames;
    size_t videoCount() const;
};

// Reads a file whose H.264/HEVC is Annex B and whose AAC has ADTS headers (MPEG-TS), or MJPEG.
StreamFrames readStreamFrames(const std::filesystem::path& file);

// 320x240 25 fps H.264 and 44.1 kHz stereo AAC (testsrc2 and a sine) as MPEG-TS.
std::filesystem::path avTransportStream(int seconds);

// Feeds every frame to writeStream; returns how many were refused.
int writeAll(int64_t handle, const StreamFrames& stream, int64_t ptsOffset = 0);

}  // namespace vel::test
