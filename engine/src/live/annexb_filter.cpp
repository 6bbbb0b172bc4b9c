// The start-code filter of the live video path.
#include "live/annexb_filter.h"

#include <algorithm>

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace vel {

// Puts H.264 and HEVC packets through FFmpeg's mp4toannexb bitstream filters, one packet in and
// one out. The owner calls reset for a stream, then filter for each packet; null from filter means
// the original packet is to be used. The remembered extra data is kept apart from the filter, so
// clear and reset leave it alone.
AnnexbFilter::~AnnexbFilter()
{
    clear();
}

void AnnexbFilter::clear()
{
    av_bsf_free(&context_);
}

bool AnnexbFilter::reset(const AVCodecParameters* stream, AVRational timeBase)
{
    clear();
    const char* name = stream->codec_id == AV_CODEC_ID_H264   ? "h264_mp4toannexb"
                       : stream->codec_id == AV_CODEC_ID_HEVC ? "hevc_mp4toannexb"
                                                              : nullptr;
    if (!name)
        return false;
    const AVBitStreamFilter* filter = av_bsf_get_by_name(name);
    if (!filter || av_bsf_alloc(filter, &context_) < 0)
        return false;
    context_->time_base_in = timeBase;
    // par_in must be filled before av_bsf_init reads it. On failure context_ goes back to null,
    // which filter and outputParameters take as no filter.
    if (avcodec_parameters_copy(context_->par_in, stream) < 0 || av_bsf_init(context_) < 0) {
        clear();
        return false;
    }
    return true;
}

AVPacket* AnnexbFilter::filter(const AVPacket* packet)
{
    if (!context_)
        return nullptr;
    AVPacket* in = av_packet_clone(packet);
    if (!in)
        return nullptr;
    // The filter takes the clone's reference whether it succeeds or not.
    if (av_bsf_send_packet(context_, in) < 0) {
        av_packet_free(&in);
        // The flush drops the filter's state, so one bad packet does not block the next send.
        av_bsf_flush(context_);
        return nullptr;
    }
    av_packet_free(&in);
    AVPacket* out = av_packet_alloc();
    if (!out || av_bsf_receive_packet(context_, out) < 0) {
        av_packet_free(&out);
        av_bsf_flush(context_);
        return nullptr;
    }
    return out;
}

bool AnnexbFilter::takeNewExtraData(const AVPacket* packet, const uint8_t*& data, size_t& size)
{
    size_t length = 0;
    const uint8_t* side = av_packet_get_side_data(packet, AV_PKT_DATA_NEW_EXTRADATA, &length);
    if (!side || length == 0)
        return false;
    if (length == extraData_.size() && std::equal(side, side + length, extraData_.begin()))
        return false;
    extraData_.assign(side, side + length);
    // Points into the packet's side data, so it ends with the packet.
    data = side;
    size = length;
    return true;
}

}  // namespace vel
