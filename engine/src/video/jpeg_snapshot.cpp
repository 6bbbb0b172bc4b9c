// JPEG snapshot through FFmpeg's MJPEG encoder and muxer.
#include "video/jpeg_snapshot.h"

#include "foundation/engine_log.h"
#include "video/i420_layout.h"

#include <algorithm>
#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/frame.h>
}

namespace vel {
namespace {

// Turns one packed I420 picture into a JPEG file in a single synchronous call. The planes are
// copied into a frame that FFmpeg allocates and, for limited-range video, stretched to full range
// in place; that frame is then encoded to one packet, which a muxer writes to the path. FFmpeg
// objects hang on one local owner, so an early return with -1 needs no cleanup of its own. Only
// the expansion tables outlive a call.
constexpr const char* kTag = "[VideoManager]";

// Owns everything one snapshot allocates, so every exit frees it.
struct SnapshotResources {
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    AVCodecContext* encoder = nullptr;
    AVFormatContext* output = nullptr;
    bool fileOpen = false;

    // The file is closed before the format context is freed, because the I/O handle is reached
    // through that context. FFmpeg's free functions accept null members, so this also works after
    // a failure halfway through the setup.
    ~SnapshotResources()
    {
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&encoder);
        if (output) {
            if (fileOpen)
                avio_closep(&output->pb);
            avformat_free_context(output);
        }
    }
};

// Copies row by row because FFmpeg may pad its rows for alignment, so the two strides can differ.
// Offsets are computed in 64 bits to keep large pictures from overflowing int.
void copyPlane(uint8_t* to, int toStride, const uint8_t* from, int32_t fromStride, int32_t rowBytes, int32_t rows)
{
    for (int32_t row = 0; row < rows; ++row)
        std::memcpy(to + static_cast<int64_t>(row) * toStride, from + static_cast<int64_t>(row) * fromStride,
                    static_cast<size_t>(rowBytes));
}

// Tables that expand limited-range luma and chroma to the full range.
struct RangeExpansion {
    uint8_t luma[256];
    uint8_t chroma[256];
    RangeExpansion()
    {
        for (int v = 0; v < 256; ++v) {
            // The 0.5 rounds, as the cast truncates, and the clamp keeps values outside the
            // nominal range from wrapping: 16 gives 0, 235 gives 255.5 and is held at 255, and 10
            // also gives 0.
            luma[v] = static_cast<uint8_t>(std::clamp((v - 16) * 255 / 219.0 + 0.5, 0.0, 255.0));
            // Chroma is scaled around its neutral value 128, which stays 128; 16 becomes 1 and 240
            // reaches 256 before the clamp holds it at 255.
            chroma[v] = static_cast<uint8_t>(std::clamp((v - 128) * 255 / 224.0 + 128.5, 0.0, 255.0));
        }
    }
};

void expandPlane(uint8_t* plane, int stride, int32_t rowBytes, int32_t rows, const uint8_t (&table)[256])
{
    for (int32_t row = 0; row < rows; ++row) {
        uint8_t* line = plane + static_cast<int64_t>(row) * stride;
        for (int32_t x = 0; x < rowBytes; ++x)
            line[x] = table[line[x]];
    }
}

// JPEG stores full-range YUV: a limited-range source is expanded, not relabelled,
// or the snapshot comes out washed out.
void fillFrame(AVFrame* frame, const VelVideoFrame& source, const FrameColour& colour)
{
    // The source block has no row padding, so its strides are the plane widths. A 5x3 picture has
    // 15 luma bytes and chroma planes of 3x2, with U at offset 15 and V at 21.
    const I420Layout layout = i420Layout(source.width, source.height);
    const uint8_t* block = source.planes[0];
    copyPlane(frame->data[0], frame->linesize[0], block, source.width, source.width, source.height);
    copyPlane(frame->data[1], frame->linesize[1], block + layout.uOffset, layout.chromaWidth, layout.chromaWidth,
              layout.chromaHeight);
    copyPlane(frame->data[2], frame->linesize[2], block + layout.vOffset, layout.chromaWidth, layout.chromaWidth,
              layout.chromaHeight);
    if (colour.fullRange)
        return;
    // Built once, by the first limited-range snapshot; C++ makes this initialisation safe when
    // several threads arrive together.
    static const RangeExpansion expansion;
    expandPlane(frame->data[0], frame->linesize[0], source.width, source.height, expansion.luma);
    expandPlane(frame->data[1], frame->linesize[1], layout.chromaWidth, layout.chromaHeight, expansion.chroma);
    expandPlane(frame->data[2], frame->linesize[2], layout.chromaWidth, layout.chromaHeight, expansion.chroma);
}

}  // namespace

int writeJpegSnapshot(const VelVideoFrame& source, const FrameColour& colour, const char* path)
{
    if (!path || source.kind != VEL_FRAME_YUV420 || !source.planes[0] || source.width <= 0 || source.height <= 0)
        return -1;
    SnapshotResources r;
    r.frame = av_frame_alloc();
    r.packet = av_packet_alloc();
    if (!r.frame || !r.packet)
        return -1;
    // Format and size must be set before the buffer is requested, since FFmpeg derives the plane
    // sizes from them. They also have to match the encoder's settings below.
    r.frame->format = AV_PIX_FMT_YUVJ420P;
    r.frame->width = source.width;
    r.frame->height = source.height;
    if (av_frame_get_buffer(r.frame, 0) < 0)
        return -1;
    fillFrame(r.frame, source, colour);
    // Zero is the same instant in every time base, so the packet needs no rescaling if the muxer
    // picks another one for the stream.
    r.frame->pts = 0;

    if (avformat_alloc_output_context2(&r.output, nullptr, "mjpeg", path) < 0 || !r.output)
        return -1;
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MJPEG);
    // The stream belongs to the output context and is freed with it. Without an encoder both
    // pointers stay null, and the one check below covers each case.
    AVStream* stream = codec ? avformat_new_stream(r.output, nullptr) : nullptr;
    r.encoder = codec ? avcodec_alloc_context3(codec) : nullptr;
    if (!stream || !r.encoder)
        return -1;
    r.encoder->codec_type = AVMEDIA_TYPE_VIDEO;
    r.encoder->pix_fmt = AV_PIX_FMT_YUVJ420P;
    r.encoder->color_range = AVCOL_RANGE_JPEG;
    r.encoder->thread_count = 1;
    r.encoder->width = source.width;
    r.encoder->height = source.height;
    // A video encoder will not open without a time base; for a single picture the rate itself has
    // no effect on the image.
    r.encoder->time_base = AVRational{1, 25};
    // Parameters are copied only after the open, so that the muxer sees the encoder's final
    // settings.
    if (avcodec_open2(r.encoder, codec, nullptr) < 0 ||
        avcodec_parameters_from_context(stream->codecpar, r.encoder) < 0)
        return -1;
    stream->time_base = r.encoder->time_base;
    if (avio_open(&r.output->pb, path, AVIO_FLAG_WRITE) < 0) {
        engineLog(3, "%s snapshot cannot open %s\n", kTag, path);
        return -1;
    }
    r.fileOpen = true;
    if (avformat_write_header(r.output, nullptr) < 0)
        return -1;
    // The null frame after the picture starts draining, so the encoder hands out its packet
    // instead of waiting for more input.
    if (avcodec_send_frame(r.encoder, r.frame) < 0 || avcodec_send_frame(r.encoder, nullptr) < 0)
        return -1;
    if (avcodec_receive_packet(r.encoder, r.packet) < 0)
        return -1;
    r.packet->stream_index = stream->index;
    if (av_write_frame(r.output, r.packet) < 0 || av_write_trailer(r.output) < 0)
        return -1;
    return 0;
}

}  // namespace vel
