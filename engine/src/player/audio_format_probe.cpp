// Trial decode of the first host-fed audio frame.
#include "player/audio_format_probe.h"

#include "foundation/engine_log.h"

#include <algorithm>
#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/error.h>
}

namespace vel {
namespace {

// Opens a temporary decoder for the given codec, feeds it a copy of one frame and reads the sample
// rate and channel count off the decoded result. The deleters here let unique_ptr release the
// FFmpeg objects on each return path. A step that fails logs a line and returns false before the
// caller's format is written.
struct ContextFree {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameFree {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketFree {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};

}  // namespace

bool probeAudioFormat(AVCodecID codecId, const void* data, int32_t length, AudioFormat& format)
{
    const AVCodec* codec = avcodec_find_decoder(codecId);
    if (!codec) {
        engineLog(4, "velplayer detect avcodec_find_decoder fail\n");
        return false;
    }
    std::unique_ptr<AVCodecContext, ContextFree> context(avcodec_alloc_context3(codec));
    if (!context) {
        engineLog(4, "velplayer detect avcodec_alloc_context3  fail\n");
        return false;
    }
    // Raw sample formats carry no header: the usual telephone format is assumed.
    if (codecId != AV_CODEC_ID_AAC && codecId != AV_CODEC_ID_OPUS) {
        // Set before avcodec_open2(), because raw decoders take rate and channels from the context
        // and not from the data.
        context->sample_rate = 8000;
        av_channel_layout_default(&context->ch_layout, 1);
    }
    if (avcodec_open2(context.get(), codec, nullptr) < 0) {
        engineLog(4, "velplayer detect avcodec_open2 fail \n");
        return false;
    }
    std::unique_ptr<AVFrame, FrameFree> frame(av_frame_alloc());
    std::unique_ptr<AVPacket, PacketFree> packet(av_packet_alloc());
    // av_new_packet() adds the zeroed padding that FFmpeg decoders may read past the end, which
    // the host's buffer need not have. It also refuses a negative length before the copy below
    // runs.
    if (!frame || !packet || av_new_packet(packet.get(), length) < 0) {
        engineLog(4, "velplayer detect avcodec_alloc_frame  fail\n");
        return false;
    }
    std::copy_n(static_cast<const uint8_t*>(data), length, packet->data);
    int result = avcodec_send_packet(context.get(), packet.get());
    // One packet must yield one frame: a decoder that asks for more input returns a negative code
    // and counts as failed.
    if (result >= 0)
        result = avcodec_receive_frame(context.get(), frame.get());
    if (result < 0) {
        char text[AV_ERROR_MAX_STRING_SIZE] = {};
        av_strerror(result, text, sizeof text);
        engineLog(4, "velplayer detect avcodec_decode_audio4 fail err=%s\n", text);
        return false;
    }
    format.sampleRate = frame->sample_rate;
    format.channels = frame->ch_layout.nb_channels;
    engineLog(2, "velplayer get channel = %d ,samplerate = %d \n", format.channels, format.sampleRate);
    return format.sampleRate > 0 && format.channels > 0;
}

}  // namespace vel
