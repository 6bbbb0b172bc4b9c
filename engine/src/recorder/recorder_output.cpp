/*
 * Builds one media file from encoded video and optional audio. open creates the muxer, opens the
 * encoders, opens the file and writes the header, in that order because the header is made from
 * the encoders' parameters. encode then moves packets from an encoder to the muxer, finish drains
 * what is left and writes the trailer, and close frees everything. The two tracks may encode on
 * different threads: each has its own encoder and packet, and the muxer lock covers the packet
 * writes they share.
 */
#include "recorder/recorder_output.h"

#include "ffmpeg/ffmpeg_error.h"
#include "foundation/engine_log.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/display.h>
#include <libavutil/opt.h>
}

namespace vel {
namespace {

constexpr const char* kTag = "VelRecorder";

// Prefers libx264 by name and otherwise takes whatever H.264 encoder FFmpeg offers. The result may
// be null, which addTrack turns into a failure.
const AVCodec* h264Encoder()
{
    if (const AVCodec* codec = avcodec_find_encoder_by_name("libx264"))
        return codec;
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_H264);
    engineLog(3, "%s libx264 is missing, H.264 through %s \n", kTag, codec ? codec->name : "nothing");
    return codec;
}

}  // namespace

RecorderOutput::~RecorderOutput()
{
    close();
}

bool RecorderOutput::addTrack(Track& track, const AVCodec* codec)
{
    if (!codec) {
        engineLog(4, "%s can not find codec \n", kTag);
        return false;
    }
    // The stream belongs to output_ and is freed with it, while the encoder and packet belong to
    // the track. A failure here leaves the pieces in place for close to free.
    track.stream = avformat_new_stream(output_, nullptr);
    track.encoder = avcodec_alloc_context3(codec);
    track.packet = av_packet_alloc();
    if (!track.stream || !track.encoder || !track.packet) {
        engineLog(4, "%s can not add new stream \n", kTag);
        return false;
    }
    // Some containers keep the codec's setup data in the file header instead of in the packets.
    // The encoder has to know this before it is opened.
    if (output_->oformat->flags & AVFMT_GLOBALHEADER)
        track.encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    return true;
}

bool RecorderOutput::addVideo(const RecorderSettings& settings)
{
    video_.kind = "video";
    const bool gif = settings.gif();
    if (!addTrack(video_, gif ? avcodec_find_encoder(AV_CODEC_ID_GIF) : h264Encoder()))
        return false;
    AVCodecContext* encoder = video_.encoder;
    encoder->width = settings.width;
    encoder->height = settings.height;
    encoder->pix_fmt = gif ? AV_PIX_FMT_RGB8 : AV_PIX_FMT_YUV420P;
    const int32_t rate = settings.effectiveFrameRate();
    engineLog(2, "%s set fps as %d \n", kTag, rate);
    encoder->framerate = AVRational{rate, 1};
    // One tick is one frame period, so at 25 fps a picture at 1000 ms has pts 25.
    encoder->time_base = AVRational{1, rate};
    video_.stream->time_base = encoder->time_base;
    if (!gif) {
        if (settings.videoBitrate != 0) {
            // A setting of 500 gives 4000000 bit/s; the product is formed in 64 bits so that large
            // settings do not overflow.
            encoder->bit_rate = int64_t{settings.videoBitrate} * 8000;
        } else {
            av_opt_set(encoder->priv_data, "crf", "26", 0);
            engineLog(2, "%s set crf 26 \n", kTag);
        }
        encoder->profile = FF_PROFILE_H264_BASELINE;
        // Zero lets libavcodec choose the number of threads.
        encoder->thread_count = 0;
        encoder->thread_type = FF_THREAD_FRAME;
        av_opt_set(encoder->priv_data, "tune", "zerolatency", 0);
    }
    const int opened = avcodec_open2(encoder, encoder->codec, nullptr);
    if (opened < 0) {
        engineLog(4, "%s open video encoder:%s failed,%s\n", kTag, encoder->codec->name,
                  ffmpegErrorText(opened).c_str());
        return false;
    }
    // Copied after the encoder is opened, because opening fills in the setup data that the muxer
    // needs.
    if (avcodec_parameters_from_context(video_.stream->codecpar, encoder) < 0)
        return false;
    if (settings.rotate != 0) {
        // The display matrix turns counter-clockwise; the setting names the
        // clockwise turn a player has to apply.
        auto* matrix = reinterpret_cast<int32_t*>(
            av_stream_new_side_data(video_.stream, AV_PKT_DATA_DISPLAYMATRIX, sizeof(int32_t) * 9));
        if (!matrix) {
            engineLog(3, "%s cannot store the rotation %d \n", kTag, settings.rotate);
        } else {
            av_display_rotation_set(matrix, -settings.rotate);
        }
    }
    return true;
}

bool RecorderOutput::addAudio(const RecorderSettings& settings)
{
    audio_.kind = "audio";
    if (!addTrack(audio_, avcodec_find_encoder(AV_CODEC_ID_AAC)))
        return false;
    AVCodecContext* encoder = audio_.encoder;
    encoder->sample_fmt = AV_SAMPLE_FMT_FLTP;
    encoder->bit_rate = settings.audioBitrate;
    av_channel_layout_uninit(&encoder->ch_layout);
    av_channel_layout_default(&encoder->ch_layout, settings.channels);
    encoder->sample_rate = settings.sampleRate;
    // One tick is one sample, the unit in which audio frames are stamped before they get here.
    encoder->time_base = AVRational{1, settings.sampleRate};
    audio_.stream->time_base = encoder->time_base;
    encoder->strict_std_compliance = FF_COMPLIANCE_EXPERIMENTAL;
    const int opened = avcodec_open2(encoder, encoder->codec, nullptr);
    if (opened < 0) {
        engineLog(4, "%s open audio encoder failed \n", kTag);
        return false;
    }
    return avcodec_parameters_from_context(audio_.stream->codecpar, encoder) >= 0;
}

bool RecorderOutput::open(const RecorderSettings& settings)
{
    // Any earlier file is dropped first. When a later step fails, what was already built stays
    // until close or the next open.
    close();
    const int allocated =
        avformat_alloc_output_context2(&output_, nullptr, settings.format.c_str(), settings.path.c_str());
    if (allocated < 0 || !output_) {
        engineLog(4, "%s alloc output context failed %d \n", kTag, allocated);
        return false;
    }
    if (settings.width <= 0 || settings.height <= 0) {
        engineLog(4, "%s add video frame failed \n", kTag);
        return false;
    }
    if (!addVideo(settings)) {
        engineLog(4, "%s add video frame failed \n", kTag);
        return false;
    }
    // GIF has no sound, and zero channels means a silent recording; in both cases the audio track
    // keeps a null encoder.
    if (!settings.gif() && settings.channels > 0) {
        if (settings.sampleRate <= 0 || !addAudio(settings)) {
            engineLog(4, "%s add audio frame failed \n", kTag);
            return false;
        }
    }
    // Formats with AVFMT_NOFILE do their own input and output. ioOpened_ records that close has a
    // file to close.
    if (!(output_->oformat->flags & AVFMT_NOFILE)) {
        if (avio_open(&output_->pb, settings.path.c_str(), AVIO_FLAG_WRITE) < 0) {
            engineLog(4, "%s open io failed \n", kTag);
            return false;
        }
        ioOpened_ = true;
    }
    const int written = avformat_write_header(output_, nullptr);
    if (written < 0) {
        engineLog(4, "%s write header failed %d \n", kTag, written);
        return false;
    }
    headerWritten_ = true;
    return true;
}

bool RecorderOutput::encode(Track& track, const AVFrame* frame)
{
    // This lets finish drain both tracks without asking whether there is an audio track.
    if (!track.encoder)
        return false;
    // A null frame starts the drain. Its error is ignored, as an encoder that is already draining
    // refuses a second one.
    const int sent = avcodec_send_frame(track.encoder, frame);
    if (sent < 0 && frame) {
        engineLog(3, "%s can not encode %s frame \n", kTag, track.kind);
        return false;
    }
    for (;;) {
        const int received = avcodec_receive_packet(track.encoder, track.packet);
        // Either the encoder wants more input or it is fully drained; both end the loop normally.
        // One frame may yield no packet or several.
        if (received < 0)
            break;
        // Writing the header may have changed the stream's time base. From 1/25 to 1/12800, for
        // example, pts 25 becomes 12800.
        av_packet_rescale_ts(track.packet, track.encoder->time_base, track.stream->time_base);
        track.packet->stream_index = track.stream->index;
        engineLog(1, "%s write packet id = %d dts = %lld pts = %lld size = %d \n", kTag, track.packet->stream_index,
                  static_cast<long long>(track.packet->dts), static_cast<long long>(track.packet->pts),
                  track.packet->size);
        // Taken for each packet, not for the whole loop, so one track's encoding does not hold up
        // the other's writes.
        std::lock_guard lock(muxerLock_);
        // The muxer takes the packet's data and leaves the packet blank.
        if (av_interleaved_write_frame(output_, track.packet) < 0)
            engineLog(3, "%s write frame error \n", kTag);
        av_packet_unref(track.packet);
    }
    return true;
}

// Drains the encoders on the calling thread, so no other thread may be encoding by then. Both
// drains come before the trailer, after which the file takes no more packets. Clearing
// headerWritten_ keeps a second call from writing a second trailer.
void RecorderOutput::finish()
{
    engineLog(2, "VelRecorder::flushEncoder() 1111");
    encode(video_, nullptr);
    engineLog(2, "VelRecorder::flushEncoder() 2222");
    encode(audio_, nullptr);
    engineLog(2, "VelRecorder::flushEncoder() 3333");
    if (output_ && headerWritten_) {
        std::lock_guard lock(muxerLock_);
        engineLog(2, "VelRecorder::flushEncoder() av_interleaved_write_frame");
        // A null packet flushes those the muxer still holds back for interleaving.
        av_interleaved_write_frame(output_, nullptr);
        engineLog(2, "VelRecorder::flushEncoder() av_interleaved_write_frame end");
        if (av_write_trailer(output_) < 0)
            engineLog(3, "%s write trailer failed \n", kTag);
        engineLog(2, "VelRecorder::flushEncoder() av_write_trailer end");
        headerWritten_ = false;
    }
    engineLog(2, "VelRecorder::flushEncoder() end");
}

void RecorderOutput::freeTrack(Track& track)
{
    avcodec_free_context(&track.encoder);
    av_packet_free(&track.packet);
    track.stream = nullptr;
}

// Frees without writing a trailer, so finish has to run first for a complete file. Repeated calls
// do no harm, since each pointer and flag is cleared.
void RecorderOutput::close()
{
    freeTrack(video_);
    freeTrack(audio_);
    if (output_) {
        if (ioOpened_)
            avio_closep(&output_->pb);
        avformat_free_context(output_);
        output_ = nullptr;
    }
    ioOpened_ = false;
    headerWritten_ = false;
}

}  // namespace vel
