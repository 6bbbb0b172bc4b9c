// Turns length-prefixed H.264 or HEVC (FLV, MP4) into start-code form for the
// video path; start-code input passes through unchanged.
#pragma once

#include <cstdint>
#include <vector>

extern "C" {
#include <libavcodec/bsf.h>
}

namespace vel {

class AnnexbFilter {
public:
    AnnexbFilter() = default;
    ~AnnexbFilter();
    AnnexbFilter(const AnnexbFilter&) = delete;
    AnnexbFilter& operator=(const AnnexbFilter&) = delete;

    // (Re)creates the filter for the stream's codec and extra data; false when
    // the codec needs none or the filter cannot be made (packets then pass as they are).
    bool reset(const AVCodecParameters* stream, AVRational timeBase);
    void clear();
    // What the filter puts out (start-code extra data); null without a filter.
    const AVCodecParameters* outputParameters() const { return context_ ? context_->par_out : nullptr; }
    // The filtered packet (the caller frees it with av_packet_free); null when
    // the packet is to be used unfiltered.
    AVPacket* filter(const AVPacket* packet);

    // True when the packet's new extra data differs from the last one seen;
    // the copy is kept for the next comparison.
    bool takeNewExtraData(const AVPacket* packet, const uint8_t*& data, size_t& size);
    void rememberExtraData(const uint8_t* data, size_t size) { extraData_.assign(data, data + size); }

private:
    AVBSFContext* context_ = nullptr;
    std::vector<uint8_t> extraData_;
};

}  // namespace vel
