// Demuxing for the video tests.
#include "demuxed_video.h"

#include <kelvo_testing/process.h>

#include <stdexcept>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavcodec/bsf.h>
#include <libavformat/avformat.h>
}

namespace vel::test {

// Turns a media file into input and expected output for decoder tests. demuxVideo copies the
// packets of the best video stream into memory, optionally through an Annex B filter, with times
// converted to milliseconds; the result owns its codec parameters and outlives the demuxer.
// referenceRgbaFrames runs the ffmpeg program on a file and cuts its raw output into frames.
DemuxedVideo::DemuxedVideo() = default;

DemuxedVideo::~DemuxedVideo()
{
    avcodec_parameters_free(&parameters);
}

DemuxedVideo::DemuxedVideo(DemuxedVideo&& other) noexcept
    : codecId(other.codecId), width(other.width), height(other.height), parameters(other.parameters),
      packets(std::move(other.packets))
{
    // Ownership moves with the pointer; leaving it set would make both destructors free the same
    // parameters.
    other.parameters = nullptr;
}

DemuxedVideo& DemuxedVideo::operator=(DemuxedVideo&& other) noexcept
{
    // Swapping hands the old parameters to other, whose destructor frees them, and makes
    // self-assignment harmless.
    std::swap(codecId, other.codecId);
    std::swap(width, other.width);
    std::swap(height, other.height);
    std::swap(parameters, other.parameters);
    std::swap(packets, other.packets);
    return *this;
}

namespace {

int64_t toMs(int64_t value, AVRational base)
{
    // A missing time becomes -1. For example, 3600 in a 1/90000 base gives 40 ms.
    return value == AV_NOPTS_VALUE ? -1 : av_rescale_q(value, base, AVRational{1, 1000});
}

// Copies the bytes, since the caller unreferences the packet right afterwards. The sequence is the
// number of packets kept so far, so it starts at 0. The record's payload and size are filled in
// only by DemuxedPacket::packet().
void keep(DemuxedVideo& video, const AVPacket* packet, AVRational base, int32_t kind)
{
    DemuxedPacket out;
    out.bytes.assign(packet->data, packet->data + packet->size);
    out.record.kind = kind;
    out.record.sequence = static_cast<int32_t>(video.packets.size());
    out.record.key = (packet->flags & AV_PKT_FLAG_KEY) ? 1 : 0;
    out.record.pts = toMs(packet->pts, base);
    out.record.dts = toMs(packet->dts, base);
    out.record.duration = toMs(packet->duration, base);
    video.packets.push_back(std::move(out));
}

}  // namespace

DemuxedVideo demuxVideo(const std::filesystem::path& file, bool annexB)
{
    // A failed open frees the context itself; from here on each throw has to close it first.
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, file.c_str(), nullptr, nullptr) < 0)
        throw std::runtime_error("cannot open " + file.string());
    if (avformat_find_stream_info(format, nullptr) < 0) {
        avformat_close_input(&format);
        throw std::runtime_error("cannot probe " + file.string());
    }
    const int index = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (index < 0) {
        avformat_close_input(&format);
        throw std::runtime_error("no video in " + file.string());
    }
    AVStream* stream = format->streams[index];
    DemuxedVideo video;
    video.codecId = stream->codecpar->codec_id;
    video.width = stream->codecpar->width;
    video.height = stream->codecpar->height;
    // A deep copy is needed because the stream's own parameters go away when the input is closed.
    video.parameters = avcodec_parameters_alloc();
    avcodec_parameters_copy(video.parameters, stream->codecpar);
    const int32_t kind = video.codecId == AV_CODEC_ID_HEVC ? kPacketHevc : kPacketVideo;

    AVBSFContext* filter = nullptr;
    if (annexB) {
        const char* name = video.codecId == AV_CODEC_ID_HEVC ? "hevc_mp4toannexb" : "h264_mp4toannexb";
        if (av_bsf_alloc(av_bsf_get_by_name(name), &filter) < 0 ||
            avcodec_parameters_copy(filter->par_in, stream->codecpar) < 0 || av_bsf_init(filter) < 0) {
            av_bsf_free(&filter);
            avformat_close_input(&format);
            throw std::runtime_error("cannot set up the Annex B filter");
        }
        filter->time_base_in = stream->time_base;
    }
    AVPacket* packet = av_packet_alloc();
    while (av_read_frame(format, packet) >= 0) {
        if (packet->stream_index == index) {
            if (filter) {
                if (av_bsf_send_packet(filter, packet) >= 0) {
                    // One input packet may yield several outputs. A successful send takes over the
                    // packet's data, so the same AVPacket can receive them; after a failed send
                    // the unref below releases it.
                    while (av_bsf_receive_packet(filter, packet) >= 0) {
                        keep(video, packet, stream->time_base, kind);
                        av_packet_unref(packet);
                    }
                }
            } else {
                keep(video, packet, stream->time_base, kind);
            }
        }
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    av_bsf_free(&filter);
    avformat_close_input(&format);
    return video;
}

std::vector<std::string> referenceRgbaFrames(const std::filesystem::path& file, int width, int height)
{
    const auto result = kelvo::testing::runProcess(
        {"ffmpeg", "-v", "error", "-i", file.string(), "-an", "-vf", "format=rgba", "-f", "rawvideo", "-"});
    if (!result.ok())
        throw std::runtime_error(result.describe());
    // Four bytes per RGBA pixel: 96x64 gives 24576 bytes a frame. Width and height must match
    // ffmpeg's output, as nothing is scaled here, and a trailing partial frame is dropped.
    const size_t frameBytes = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
    std::vector<std::string> frames;
    for (size_t at = 0; at + frameBytes <= result.out.size(); at += frameBytes)
        frames.push_back(result.out.substr(at, frameBytes));
    return frames;
}

}  // namespace vel::test
