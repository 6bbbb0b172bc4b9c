/*
 * Reads a media file packet by packet, sends each packet to the decoder of its stream and passes
 * the resulting frames to the callback on the calling thread. The best video and the best audio
 * stream are used; a kind the file lacks is skipped. At the end of the file both decoders are
 * flushed, video before audio, so that frames they held back are delivered too.
 */
#include "decoded_media.h"

#include <memory>
#include <stdexcept>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace vel::test {
namespace {

// A null context marks a kind with no stream; the loops test it before sending anything.
struct Decoder {
    int index = -1;
    AVCodecContext* context = nullptr;
    AVRational timeBase{1, 1000};
};

void openDecoder(AVFormatContext* input, AVMediaType kind, Decoder& decoder)
{
    decoder.index = av_find_best_stream(input, kind, -1, -1, nullptr, 0);
    if (decoder.index < 0)
        return;
    AVStream* stream = input->streams[decoder.index];
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    decoder.context = avcodec_alloc_context3(codec);
    // The codec is checked only here, as allocating a context accepts a null codec.
    if (!codec || !decoder.context || avcodec_parameters_to_context(decoder.context, stream->codecpar) < 0 ||
        avcodec_open2(decoder.context, codec, nullptr) < 0)
        throw std::runtime_error("cannot open a decoder");
    decoder.timeBase = stream->time_base;
}

void drain(Decoder& decoder, AVFrame* frame, AVMediaType kind, const DecodedFrameHandler& onFrame)
{
    while (avcodec_receive_frame(decoder.context, frame) >= 0) {
        // Converts stream ticks to milliseconds: with a time base of 1/12800, 512 becomes 40.
        frame->pts = av_rescale_q(frame->best_effort_timestamp, decoder.timeBase, AVRational{1, 1000});
        onFrame(kind, *frame);
        // The frame is reused, so a callback that wants to keep one needs its own reference.
        av_frame_unref(frame);
    }
}

}  // namespace

void decodeMedia(const std::filesystem::path& file, const DecodedFrameHandler& onFrame)
{
    AVFormatContext* input = nullptr;
    if (avformat_open_input(&input, file.c_str(), nullptr, nullptr) < 0)
        throw std::runtime_error("cannot open " + file.string());
    // Closes the input on every way out, including the throws below.
    std::unique_ptr<AVFormatContext*, void (*)(AVFormatContext**)> closer(&input, avformat_close_input);
    if (avformat_find_stream_info(input, nullptr) < 0)
        throw std::runtime_error("cannot probe " + file.string());
    Decoder video;
    Decoder audio;
    openDecoder(input, AVMEDIA_TYPE_VIDEO, video);
    openDecoder(input, AVMEDIA_TYPE_AUDIO, audio);
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    while (av_read_frame(input, packet) >= 0) {
        for (auto [decoder, kind] : {std::pair{&video, AVMEDIA_TYPE_VIDEO}, std::pair{&audio, AVMEDIA_TYPE_AUDIO}}) {
            if (decoder->context && packet->stream_index == decoder->index &&
                avcodec_send_packet(decoder->context, packet) >= 0)
                drain(*decoder, frame, kind, onFrame);
        }
        av_packet_unref(packet);
    }
    for (auto [decoder, kind] : {std::pair{&video, AVMEDIA_TYPE_VIDEO}, std::pair{&audio, AVMEDIA_TYPE_AUDIO}}) {
        // A null packet marks the end of the stream and makes the decoder release delayed frames.
        if (decoder->context && avcodec_send_packet(decoder->context, nullptr) >= 0)
            drain(*decoder, frame, kind, onFrame);
        avcodec_free_context(&decoder->context);
    }
    av_frame_free(&frame);
    av_packet_free(&packet);
}

}  // namespace vel::test
