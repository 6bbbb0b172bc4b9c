// Test helper: the video packets of a media file, as the engine's packet records.
#pragma once

#include "foundation/media_packet.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

struct AVCodecParameters;

namespace vel::test {

struct DemuxedPacket {
    std::vector<uint8_t> bytes;
    MediaPacket record;  // payload points into bytes (see packet())
    MediaPacket packet() const
    {
        MediaPacket copy = record;
        copy.payload = const_cast<uint8_t*>(bytes.data());
        copy.size = static_cast<int32_t>(bytes.size());
        return copy;
    }
};

struct DemuxedVideo {
    DemuxedVideo();
    ~DemuxedVideo();
    DemuxedVideo(DemuxedVideo&&) noexcept;
    DemuxedVideo& operator=(DemuxedVideo&&) noexcept;

    int32_t codecId = 0;
    int32_t width = 0;
    int32_t height = 0;
    AVCodecParameters* parameters = nullptr;  // owned
    std::vector<DemuxedPacket> packets;
};

// Times in ms. With annexB the H.264/HEVC packets are rewritten with start codes
// (as live sources send them), and then carry their parameter sets in-band.
DemuxedVideo demuxVideo(const std::filesystem::path& file, bool annexB);

// `ffmpeg -i file -vf format=rgba -f rawvideo -`, split into frames.
std::vector<std::string> referenceRgbaFrames(const std::filesystem::path& file, int width, int height);

}  // namespace vel::test
