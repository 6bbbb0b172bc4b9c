// Test helper: the audio packets of a media file as the engine's MediaPacket records.
#pragma once

#include "foundation/media_packet.h"

#include <filesystem>
#include <vector>

struct AVFormatContext;

namespace vel::test {

class DemuxedAudio {
public:
    // Reads every packet of the best audio stream; timestamps become milliseconds.
    explicit DemuxedAudio(const std::filesystem::path& file);
    ~DemuxedAudio();
    DemuxedAudio(const DemuxedAudio&) = delete;
    DemuxedAudio& operator=(const DemuxedAudio&) = delete;

    AVFormatContext* context() const { return context_; }
    const std::vector<MediaPacket>& packets() const { return packets_; }

private:
    AVFormatContext* context_ = nullptr;
    std::vector<std::vector<uint8_t>> payloads_;
    std::vector<MediaPacket> packets_;
};

// Concatenates files byte for byte (ADTS streams whose format changes midway).
void concatenateFiles(const std::vector<std::filesystem::path>& parts, const std::filesystem::path& out);

}  // namespace vel::test
