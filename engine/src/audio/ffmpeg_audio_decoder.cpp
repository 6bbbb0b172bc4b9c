// FFmpeg audio decoding, resampling to 16-bit PCM and tempo change.
#include "audio/ffmpeg_audio_decoder.h"

#include "ffmpeg/ffmpeg_error.h"
#include "foundation/engine_log.h"
#include "recorder/decoded_frame_recorder.h"

#include <cmath>
#include <mutex>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/error.h>
#include <libswresample/swresample.h>
}

namespace vel {
namespace {

// Turns compressed packets into interleaved 16-bit PCM in one reused buffer. init() stores the
// wanted format and opens the codec; decode() then sends a packet, converts each frame it yields
// through the resampler, and runs the result through the stretcher when the playback rate is not
// 1. The resampler starts from an assumed input format and is rebuilt when a frame shows another.
// lock_ covers the codec, the resampler, the stretcher and the buffer, so flushing or a rate
// change cannot fall into the middle of a packet.
constexpr const char* kTag = "[AudioDecode]";

// A layout whose channel count disagrees with the count it claims is replaced
// by the default layout for that count.
void layoutFor(AVChannelLayout& out, const AVChannelLayout& layout, int channels)
{
    // Frees what the target held, so it must be zeroed or valid on entry, and it must not be the
    // same object as the source layout.
    av_channel_layout_uninit(&out);
    if (layout.order != AV_CHANNEL_ORDER_UNSPEC && layout.nb_channels == channels &&
        av_channel_layout_copy(&out, &layout) == 0)
        return;
    av_channel_layout_default(&out, channels);
}

}  // namespace

FFmpeg_AudioDecoder::FFmpeg_AudioDecoder() = default;

FFmpeg_AudioDecoder::~FFmpeg_AudioDecoder()
{
    release();
    av_channel_layout_uninit(&outLayout_);
    av_channel_layout_uninit(&inLayout_);
}

int FFmpeg_AudioDecoder::init(int32_t sampleRate, int32_t channels, AVCodecID codecId,
                              const AudioInputDescription* input, AVFormatContext* demuxer)
{
    {
        std::lock_guard lock(lock_);
        outRate_ = sampleRate;
        outChannels_ = channels;
        codecId_ = codecId;
        av_channel_layout_uninit(&outLayout_);
        av_channel_layout_default(&outLayout_, channels == 2 ? 2 : 1);
        configuredFormat_ = AV_SAMPLE_FMT_FLTP;
        if (input && input->channelMask) {
            configuredFormat_ = input->sampleFormat;
            AVChannelLayout described{};
            av_channel_layout_from_mask(&described, input->channelMask);
            // The output is written with outChannels_ channels: a described
            // layout of another width would scramble the interleaving.
            layoutFor(outLayout_, described, outChannels_);
            av_channel_layout_uninit(&described);
        }
        // Drops a codec left from an earlier init(); with open_ still set, open() would return at
        // once and keep the old codec and format.
        releaseLocked();
    }
    return open(demuxer) ? 0 : -1;
}

bool FFmpeg_AudioDecoder::open(AVFormatContext* demuxer)
{
    std::lock_guard lock(lock_);
    if (open_)
        return true;
    // No frame has been seen yet, so the input is assumed to look like the output. convertFrame()
    // compares each frame with these values and corrects them.
    inRate_ = outRate_;
    inFormat_ = configuredFormat_;
    layoutFor(inLayout_, outLayout_, outLayout_.nb_channels);

    engineLog(2, "%s avcodec_find_decoder codec_id = %#x \n", kTag, static_cast<unsigned>(codecId_));
    codec_ = avcodec_find_decoder(codecId_);
    if (!codec_) {
        engineLog(4, "%s avcodec_find_decoder aac fail\n", kTag);
        return false;
    }
    engineLog(2, "%s find audio decoder %s \n", kTag, codec_->name);
    context_ = avcodec_alloc_context3(codec_);
    if (!context_) {
        engineLog(4, "%s avcodec_alloc_context3 aac fail\n", kTag);
        return false;
    }
    // The stream's parameters carry codec setup data that some formats need before their first
    // packet. Rate and channel count are then overridden below with the values given to init().
    if (demuxer) {
        const int index = av_find_best_stream(demuxer, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
        if (index < 0 || avcodec_parameters_to_context(context_, demuxer->streams[index]->codecpar) < 0) {
            engineLog(4, "%s avcodec get context failed \n", kTag);
            releaseLocked();
            return false;
        }
    }
    context_->sample_rate = outRate_;
    // A layout that already has the right channel count is kept, since it may name the speakers
    // more exactly than the default for that count.
    if (context_->ch_layout.nb_channels != outChannels_) {
        av_channel_layout_uninit(&context_->ch_layout);
        av_channel_layout_default(&context_->ch_layout, outChannels_);
    }
    if (avcodec_open2(context_, codec_, nullptr) < 0) {
        engineLog(4, "%s avcodec_open2 aac fail\n", kTag);
        releaseLocked();
        return false;
    }
    frame_ = av_frame_alloc();
    packet_ = av_packet_alloc();
    if (!frame_ || !packet_) {
        engineLog(4, "%s avcodec_alloc_frame aac fail\n", kTag);
        releaseLocked();
        return false;
    }
    // Done after the codec is opened, so a six-channel stream is still decoded as six channels and
    // the resampler mixes it down to two. From here on outChannels_ describes the PCM handed out,
    // which the frame size calculations rely on.
    if (outChannels_ > 2) {
        outChannels_ = 2;
        av_channel_layout_uninit(&outLayout_);
        av_channel_layout_default(&outLayout_, 2);
    }
    if (!rebuildResampler()) {
        releaseLocked();
        return false;
    }
    buffer_.reset(new (std::nothrow) uint8_t[kBufferBytes]);
    if (!buffer_) {
        releaseLocked();
        return false;
    }
    stretcher_.configure(outRate_, outChannels_, rate_);
    // Set last, so a failure in any step above leaves the decoder closed and a later open() tries
    // again.
    open_ = true;
    engineLog(2, "%s opendecoder success \n", kTag);
    return true;
}

bool FFmpeg_AudioDecoder::rebuildResampler()
{
    // The old context goes first, along with any samples it still holds; the new one is built from
    // the current input and output fields.
    swr_free(&resampler_);
    if (swr_alloc_set_opts2(&resampler_, &outLayout_, AV_SAMPLE_FMT_S16, outRate_, &inLayout_, inFormat_, inRate_, 0,
                            nullptr) < 0 ||
        !resampler_) {
        engineLog(4, "%s swr_alloc fail\n", kTag);
        return false;
    }
    if (swr_init(resampler_) < 0) {
        engineLog(4, "%s Failed to initialize the resampling context\n", kTag);
        swr_free(&resampler_);
        return false;
    }
    return true;
}

void FFmpeg_AudioDecoder::release()
{
    std::lock_guard lock(lock_);
    releaseLocked();
}

// The caller holds lock_. The FFmpeg free functions also null their pointers, so this works on a
// half-opened decoder and can be repeated. PCM handed out earlier becomes invalid, because its
// buffer is freed.
void FFmpeg_AudioDecoder::releaseLocked()
{
    avcodec_free_context(&context_);
    av_frame_free(&frame_);
    av_packet_free(&packet_);
    swr_free(&resampler_);
    buffer_.reset();
    codec_ = nullptr;
    open_ = false;
}

void FFmpeg_AudioDecoder::flush()
{
    std::lock_guard lock(lock_);
    if (!open_)
        return;
    if (context_)
        avcodec_flush_buffers(context_);
    stretcher_.configure(outRate_, outChannels_, rate_);
}

bool FFmpeg_AudioDecoder::isOpen()
{
    std::lock_guard lock(lock_);
    return open_;
}

void FFmpeg_AudioDecoder::setPlaybackRate(float rate)
{
    std::lock_guard lock(lock_);
    // Remembered as well as applied, because open() and flush() configure the stretcher again from
    // rate_.
    rate_ = rate;
    stretcher_.configure(outRate_, outChannels_, rate);
}

int32_t FFmpeg_AudioDecoder::outputChannels()
{
    std::lock_guard lock(lock_);
    return outChannels_;
}

int32_t FFmpeg_AudioDecoder::outputSampleRate()
{
    std::lock_guard lock(lock_);
    return outRate_;
}

bool FFmpeg_AudioDecoder::convertFrame(int64_t& fill)
{
    AVChannelLayout frameLayout{};
    layoutFor(frameLayout, frame_->ch_layout, frame_->ch_layout.nb_channels);
    const auto format = static_cast<AVSampleFormat>(frame_->format);
    // Any nonzero result counts as a change, a failed comparison included. The rebuild has to come
    // before the conversion, or the samples would be read with the wrong layout, rate or format.
    if (av_channel_layout_compare(&frameLayout, &inLayout_) != 0 || frame_->sample_rate != inRate_ ||
        format != inFormat_) {
        engineLog(2,
                  "%s swr_alloc_set_opts changed channelLayout = %lld  samplerate = %d, channelLayoutIn= %lld,"
                  "sampleformatIn = %s,sampleratein = %d \n",
                  kTag, static_cast<long long>(outLayout_.u.mask), outRate_,
                  static_cast<long long>(frameLayout.u.mask), av_get_sample_fmt_name(format), frame_->sample_rate);
        av_channel_layout_uninit(&inLayout_);
        av_channel_layout_copy(&inLayout_, &frameLayout);
        inRate_ = frame_->sample_rate;
        inFormat_ = format;
        if (!rebuildResampler()) {
            av_channel_layout_uninit(&frameLayout);
            return false;
        }
    }
    av_channel_layout_uninit(&frameLayout);
    const int frameBytes = 2 * outChannels_;
    uint8_t* target = buffer_.get() + fill;
    // Counted in frames, not bytes, as swr_convert() expects; what does not fit stays inside the
    // resampler.
    const int room = static_cast<int>((kBufferBytes - fill) / frameBytes);
    const int converted = swr_convert(resampler_, &target, room,
                                      const_cast<const uint8_t**>(frame_->extended_data), frame_->nb_samples);
    if (converted < 0) {
        engineLog(4, "%s swr_convert ret:%d, len: %d, samples: %d", kTag, converted, room, frame_->nb_samples);
        return false;
    }
    // The result is samples per channel: 1024 in stereo add 4096 bytes. Adding to fill puts the
    // frames of one packet back to back.
    fill += int64_t{frameBytes} * converted;
    return true;
}

bool FFmpeg_AudioDecoder::decode(const MediaPacket& packet, DecodedAudio& out)
{
    std::lock_guard lock(lock_);
    // open() locks again while this thread already holds lock_, so lock_ has to be a lock that its
    // owner can re-enter.
    if (!open_ && !open(nullptr))
        return false;
    if (!context_) {
        engineLog(4, "aac decoder context is nil,return \n");
        return false;
    }
    if (!packet.payload || packet.size <= 0)
        return false;

    // The packet borrows the caller's bytes without taking ownership. The exits below clear the
    // pointer again, so it does not outlive the caller's data.
    packet_->data = packet.payload;
    packet_->size = packet.size;
    packet_->pts = packet.pts;
    packet_->dts = packet.dts;
    int64_t fill = 0;
    int64_t pts = AV_NOPTS_VALUE;
    bool sent = false;
    // Ends once the packet has been accepted. A full decoder makes the first pass drain old frames
    // and the second send the packet again, so one call can return sound from several packets.
    while (!sent) {
        const int sendResult = avcodec_send_packet(context_, packet_);
        if (sendResult == AVERROR(EAGAIN)) {
            // The decoder holds frames of earlier packets: drain them, then send again.
        } else if (sendResult < 0) {
            engineLog(4, "%s avcodec_decode_audio4 fail err=%s\n", kTag, ffmpegErrorText(sendResult).c_str());
            packet_->data = nullptr;
            packet_->size = 0;
            return false;
        } else {
            sent = true;
        }
        for (;;) {
            const int received = avcodec_receive_frame(context_, frame_);
            if (received == AVERROR(EAGAIN) || received == AVERROR_EOF)
                break;
            if (received < 0) {
                engineLog(4, "%s avcodec_decode_audio4 fail err=%s\n", kTag, ffmpegErrorText(received).c_str());
                packet_->data = nullptr;
                packet_->size = 0;
                return false;
            }
            // The first frame names the whole block, as later frames are appended behind it.
            if (pts == AV_NOPTS_VALUE)
                pts = frame_->best_effort_timestamp;
            if (DecodedFrameRecorder* recorder = recorder_.load(std::memory_order_acquire);
                recorder && recorder->recording()) {
                frame_->pts = packet.pts;
                recorder->queueAudioFrame(frame_);
            }
            const bool converted = convertFrame(fill);
            // Released before the result is checked, so a failed conversion does not leave the
            // frame referenced.
            av_frame_unref(frame_);
            if (!converted) {
                packet_->data = nullptr;
                packet_->size = 0;
                return false;
            }
        }
    }
    // The packet's bytes belong to the caller's queue.
    packet_->data = nullptr;
    packet_->size = 0;

    // Where the block handed out starts in the stream, from the block that went in.
    int64_t stretchShiftMs = 0;
    if (std::fabs(rate_ - 1.0f) >= 1e-7f && fill > 0) {
        const auto frameBytes = static_cast<size_t>(2 * outChannels_);
        auto* samples = reinterpret_cast<int16_t*>(buffer_.get());
        const size_t fed = static_cast<size_t>(fill) / frameBytes;
        // Input and output share the buffer, and the limit is given in frames. Slowing down makes
        // the block longer, so the whole buffer is offered as room.
        const size_t received = stretcher_.process(samples, fed, samples, static_cast<size_t>(kBufferBytes) / frameBytes);
        fill = static_cast<int64_t>(received * frameBytes);
        if (fill == 0)
            return false;  // still collecting
        // The stretcher keeps the newest input back, and what it hands out
        // covers `rate` times its length of the stream: the block's sound
        // starts that much before the block that went in ends.
        const double inputFrames = static_cast<double>(fed) - static_cast<double>(stretcher_.pendingFrames()) -
                                   static_cast<double>(received) * rate_;
        // At 48000 Hz and rate 2, with 1024 frames fed, 600 pending and 400 received, this is 1024
        // - 600 - 800 = -376 frames, or -8 ms: the sound began before this packet.
        if (outRate_ > 0)
            stretchShiftMs = std::llround(inputFrames * 1000.0 / outRate_);
    }
    if (fill > kBufferBytes) {
        engineLog(4, "%s PCM SIZE IS OVER \n", kTag);
        return false;
    }
    // Points into the decoder's own buffer, which the next decode() overwrites from the start, so
    // the caller has to use or copy it before then.
    out.pcm = buffer_.get();
    out.length = static_cast<int32_t>(fill);
    out.flag = 1;
    out.pts = (pts != AV_NOPTS_VALUE ? pts : packet.pts) + stretchShiftMs;
    engineLog(0, "%s decode a pcmpacket pts = %lld packet pts = %lld \n", kTag, static_cast<long long>(out.pts),
              static_cast<long long>(packet.pts));
    // False here is no error: a codec may take a packet and deliver its sound with a later one.
    return fill > 0;
}

}  // namespace vel
