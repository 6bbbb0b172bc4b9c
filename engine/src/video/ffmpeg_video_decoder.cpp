// Video decoding with FFmpeg's send/receive interface.
#include "video/ffmpeg_video_decoder.h"

#include "ffmpeg/ffmpeg_error.h"
#include "foundation/engine_log.h"
#include "port/tick_clock.h"
#include "video/colour_details.h"
#include "recorder/decoded_frame_recorder.h"
#include "video/skip_level.h"
#include "video/sps_parser.h"

#include <algorithm>
#include <chrono>
#include <mutex>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/cpu.h>
#include <libavutil/error.h>
#include <libavutil/frame.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

namespace vel {
namespace {

// Turns compressed packets into pictures and hands them to a sink. decode applies the wanted skip
// level, optionally re-cuts the packet into whole pictures with a parser, and sends each unit to
// FFmpeg; receiveFrames then collects what is ready and outputFrame converts it if needed and
// delivers it. decodeLock_ guards the codec, parser and scaler, while levelLock_ guards the skip
// level and the drop mark. Where both are needed, levelLock_ is taken first.
constexpr const char* kTag = "[VideoDecoder(ff)]";

// Falls through to FFmpeg's default decoder when the named one is absent. The result is null if
// there is none for the codec.
const AVCodec* findDecoder(int32_t codecId)
{
    // The libvpx decoders are preferred where the build has them.
    if (codecId == AV_CODEC_ID_VP9) {
        if (const AVCodec* codec = avcodec_find_decoder_by_name("libvpx-vp9"))
            return codec;
    } else if (codecId == AV_CODEC_ID_VP8) {
        if (const AVCodec* codec = avcodec_find_decoder_by_name("libvpx"))
            return codec;
    }
    return avcodec_find_decoder(static_cast<AVCodecID>(codecId));
}

// Both formats have the same plane layout and differ only in value range, so outputFrame can pass
// them on without conversion.
bool isDisplayableYuv420(int format)
{
    return format == AV_PIX_FMT_YUV420P || format == AV_PIX_FMT_YUVJ420P;
}

bool isFullRange(const AVFrame* frame)
{
    // Full range may be marked in the frame's colour range or only by one of the older YUVJ
    // formats, so both are checked.
    return frame->color_range == AVCOL_RANGE_JPEG || frame->format == AV_PIX_FMT_YUVJ420P ||
           frame->format == AV_PIX_FMT_YUVJ422P || frame->format == AV_PIX_FMT_YUVJ444P ||
           frame->format == AV_PIX_FMT_YUVJ440P || frame->format == AV_PIX_FMT_YUVJ411P;
}

}  // namespace

FFmpeg_VideoDecoder::FFmpeg_VideoDecoder() = default;

FFmpeg_VideoDecoder::~FFmpeg_VideoDecoder()
{
    close();
}

bool FFmpeg_VideoDecoder::openDecoder(int32_t codecId, const AVCodecParameters* stream)
{
    std::lock_guard lock(decodeLock_);
    // Opening an open decoder succeeds and changes nothing, even if another codec is asked for;
    // close it first to switch.
    if (context_)
        return true;
    if (codecId == AV_CODEC_ID_HEVC)
        engineLog(2, "videodecoder:open hevc codec \n");
    const AVCodec* codec = findDecoder(codecId);
    if (!codec) {
        engineLog(4, "avcodec_find_decoder fail\n");
        return false;
    }
    AVCodecContext* context = avcodec_alloc_context3(codec);
    if (!context) {
        engineLog(4, "videodecoder:open avcodec_alloc_context3 fail\n");
        return false;
    }
    // The container's parameters bring the extradata, which streams without in-band parameter sets
    // need. Without them the decoder relies on what the packets carry.
    if (stream) {
        engineLog(2, "videodecoder:open avcodec_copy context \n");
        if (avcodec_parameters_to_context(context, stream) < 0) {
            engineLog(4, "videodecoder:open avcodec_alloc_context3 fail\n");
            avcodec_free_context(&context);
            return false;
        }
    } else {
        engineLog(2, "videodecoder:open avcodec_alloc_context3\n");
    }
    context->thread_count = 1;
    if (codecId == AV_CODEC_ID_HEVC) {
        // A thread count of 0 lets FFmpeg choose the number. Slice threads work within one
        // picture, so they do not add the delay that frame threads would.
        context->thread_type = FF_THREAD_SLICE;
        context->thread_count = 0;
        engineLog(2, "av_cpu_count=%d", av_cpu_count());
    }
    // Packet times are milliseconds; the decoder's best-effort times follow them.
    context->pkt_timebase = AVRational{1, 1000};
    const int opened = avcodec_open2(context, codec, nullptr);
    if (opened < 0) {
        engineLog(4, "%s avcodec_open2 failed: %s\n", kTag, ffmpegErrorText(opened).c_str());
        avcodec_free_context(&context);
        return false;
    }
    engineLog(2, "videodecoder:opened decoder:ffmpeg soft decoder");
    frame_ = av_frame_alloc();
    packet_ = av_packet_alloc();
    if (!frame_ || !packet_) {
        engineLog(4, "avcodec_alloc_frame fail\n");
        av_frame_free(&frame_);
        av_packet_free(&packet_);
        avcodec_free_context(&context);
        return false;
    }
    // Set only after each step has succeeded: a failed open leaves context_ null, so isOpen stays
    // false and opening can be tried again.
    context_ = context;
    codecId_ = codecId;
    const size_t extradataSize = context->extradata ? static_cast<size_t>(context->extradata_size) : 0;
    // An atomic, so that it can be read without waiting for decodeLock_.
    framingLengthSize_.store(framingFromExtradata(codecId, context->extradata, extradataSize).lengthSize,
                             std::memory_order_release);
    return true;
}

void FFmpeg_VideoDecoder::close()
{
    std::lock_guard lock(decodeLock_);
    // FFmpeg's free calls here accept null and clear the pointer, so close may run twice or on a
    // decoder that never opened.
    av_frame_free(&frame_);
    av_packet_free(&packet_);
    stopParser();
    avcodec_free_context(&context_);
    framingLengthSize_.store(0, std::memory_order_release);
    av_frame_free(&converted_);
    sws_freeContext(scaler_);
    scaler_ = nullptr;
    convertedWidth_ = 0;
    convertedHeight_ = 0;
    // No valid format is -1, so the next convert cannot match the old settings.
    convertedSourceFormat_ = -1;
    frameCount_ = 0;
    totalDecodeUs_ = 0;
    // Marks that no picture has come out yet; missingPts checks for it before counting on from the
    // last time.
    lastOutputPts_ = INT64_MIN;
}

bool FFmpeg_VideoDecoder::isOpen()
{
    std::lock_guard lock(decodeLock_);
    return context_ != nullptr;
}

// The caller holds decodeLock_ and codecId_ is already set. If either allocation fails, stopParser
// frees the other, so parser_ alone tells whether re-cutting is on.
bool FFmpeg_VideoDecoder::startParser()
{
    parser_ = av_parser_init(codecId_);
    parserContext_ = avcodec_alloc_context3(nullptr);
    if (!parser_ || !parserContext_) {
        stopParser();
        return false;
    }
    // The context was allocated without a codec, so its id has to be filled in by hand.
    parserContext_->codec_id = static_cast<AVCodecID>(codecId_);
    return true;
}

void FFmpeg_VideoDecoder::stopParser()
{
    av_parser_close(parser_);
    // av_parser_close does not clear the caller's pointer, and decodePacket picks its path by it.
    parser_ = nullptr;
    avcodec_free_context(&parserContext_);
}

void FFmpeg_VideoDecoder::recutPackets()
{
    std::lock_guard lock(decodeLock_);
    // From here on decodePacket goes through the parser. Calling again while it runs changes
    // nothing, so its buffered bytes are kept.
    if (context_ && !parser_ && !startParser())
        engineLog(3, "%s no parser for codec %d, packets are decoded as they come\n", kTag, codecId_);
}

void FFmpeg_VideoDecoder::flush()
{
    std::lock_guard lock(decodeLock_);
    frameCount_ = 0;
    totalDecodeUs_ = 0;
    lastOutputPts_ = INT64_MIN;
    // Discards reference and delayed pictures, and also lets a decoder that was drained accept
    // packets again.
    if (context_)
        avcodec_flush_buffers(context_);
    // What the parser holds belongs before the flush.
    if (parser_) {
        // A new parser is the way to discard a half-collected picture. If it cannot be created,
        // packets are decoded as they come.
        stopParser();
        startParser();
    }
}

void FFmpeg_VideoDecoder::setWantedLevel(int32_t level)
{
    std::lock_guard lock(levelLock_);
    // Only notes the wish; applySkipLevel puts it into effect with a coming packet. levelLock_ is
    // not held while a picture is decoded, so the caller need not wait for one.
    wantedLevel_ = level;
}

int32_t FFmpeg_VideoDecoder::wantedLevel()
{
    std::lock_guard lock(levelLock_);
    return wantedLevel_;
}

int32_t FFmpeg_VideoDecoder::currentLevel()
{
    std::lock_guard lock(levelLock_);
    return currentLevel_;
}

void FFmpeg_VideoDecoder::applySkipLevel(const MediaPacket& packet)
{
    std::lock_guard lock(levelLock_);
    // Raising takes effect at once; lowering waits for a key frame so that the
    // decoder has a reference picture for what it decodes again.
    if (currentLevel_ >= wantedLevel_ && !packet.key)
        return;
    // A key frame ends the previous drop period. This has to precede the check below, which may
    // start a new one at this same key frame.
    if (packet.key)
        dropMark_ = false;
    if (currentLevel_ == wantedLevel_)
        return;
    // A lower level gets this far only on a key frame. HEVC pictures that follow it in the stream
    // but precede it in time may refer to pictures from before it. With a key frame at 2000,
    // packets at 1920 and 1960 are dropped until the next key frame.
    if (currentLevel_ == kSkipLevel5 && wantedLevel_ < currentLevel_ && codecId_ == AV_CODEC_ID_HEVC) {
        dropMark_ = true;
        markTime_ = packet.pts;
    }
    engineLog(2, "Velplayer A-V sync level =%d,m_iDropType=%d", wantedLevel_, currentLevel_);
    const SkipSettings* settings = skipSettingsFor(wantedLevel_);
    std::lock_guard decode(decodeLock_);
    if (context_ && settings) {
        context_->skip_loop_filter = static_cast<AVDiscard>(settings->loopFilter);
        // Some levels leave this setting alone, so the value from the previous level stays in
        // force.
        if (!settings->idctUnchanged)
            context_->skip_idct = static_cast<AVDiscard>(settings->idct);
        context_->skip_frame = static_cast<AVDiscard>(settings->frame);
        if (settings->fast)
            context_->flags2 |= AV_CODEC_FLAG2_FAST;
        else
            context_->flags2 &= ~AV_CODEC_FLAG2_FAST;
        engineLog(2, "%s Velplayer A-V sync level %s \n", kTag, settings->name);
    }
    currentLevel_ = wantedLevel_;
}

// Returns the number of pictures produced, 0 if there were none, or -1 on failure. The sink is
// notified in each of these cases.
int FFmpeg_VideoDecoder::decode(const MediaPacket& packet)
{
    const int result = decodePacket(packet);
    // Without the decoder's lock: the host may answer a message with a call (a
    // pause) whose lock a seek holds while it flushes this decoder.
    if (VideoFrameSink* sink = sink_.load(std::memory_order_acquire))
        sink->onDecodeFinished();
    return result;
}

int FFmpeg_VideoDecoder::decodePacket(const MediaPacket& packet)
{
    // Comes before decodeLock_ is taken below, because it takes both locks itself.
    applySkipLevel(packet);
    {
        std::lock_guard lock(levelLock_);
        if (dropMark_ && packet.pts < markTime_) {
            engineLog(1, "%s should drop packet pts = %lld size = %d keyframepts= %lld \n", kTag,
                      static_cast<long long>(packet.pts), packet.size, static_cast<long long>(markTime_));
            // A deliberate drop counts as no picture, not as an error.
            return 0;
        }
    }
    std::lock_guard lock(decodeLock_);
    if (!context_ || !packet_)
        return -1;
    // Pictures are stamped with the sequence of the packet being decoded when they come out, which
    // may not be the one that held them.
    sequence_ = packet.sequence;
    if (!parser_)
        return decodeUnit(packet.payload, packet.size, packet.pts, packet.dts, packet.key != 0);
    // Each whole picture the parser finds is decoded; an empty packet (draining)
    // first takes what the parser still holds.
    const uint8_t* data = packet.payload;
    // With no bytes left the loop still runs once, and the empty input makes the parser give up
    // its last picture.
    int left = packet.payload ? packet.size : 0;
    int produced = 0;
    bool failed = false;
    do {
        uint8_t* unit = nullptr;
        int unitSize = 0;
        const int used =
            av_parser_parse2(parser_, parserContext_, &unit, &unitSize, data, left, packet.pts, packet.dts, 0);
        if (used < 0)
            break;
        // One packet may hold several pictures or end inside one. The parser keeps an unfinished
        // rest and joins it to the next packet.
        data += used;
        left -= used;
        if (unitSize > 0) {
            const int result = decodeUnit(unit, unitSize, parser_->pts, parser_->dts, parser_->key_frame == 1);
            produced += std::max(result, 0);
            failed = failed || result < 0;
        }
        // The parser neither took bytes nor gave a picture, so another round would repeat the same
        // call forever.
        if (used == 0 && unitSize == 0)
            break;
    } while (left > 0);
    // Sending an empty unit starts FFmpeg's draining, so it must follow the parser's last picture,
    // which would be refused afterwards.
    if (packet.size <= 0) {
        const int drained = decodeUnit(nullptr, 0, packet.pts, packet.dts, false);
        produced += std::max(drained, 0);
        failed = failed || drained < 0;
    }
    // One bad unit does not fail the packet as long as another gave a picture.
    return produced == 0 && failed ? -1 : produced;
}

int FFmpeg_VideoDecoder::decodeUnit(const uint8_t* data, int size, int64_t pts, int64_t dts, bool key)
{
    // Resets all packet fields, so the key flag of the previous unit does not carry over.
    av_packet_unref(packet_);
    packet_->data = const_cast<uint8_t*>(data);
    packet_->size = size;
    packet_->pts = pts;
    packet_->dts = dts;
    if (key)
        packet_->flags |= AV_PKT_FLAG_KEY;
    // Kept for missingPts, in case the decoder gives a picture no time of its own.
    fallbackPts_ = pts;

    const auto started = std::chrono::steady_clock::now();
    int sent = avcodec_send_packet(context_, packet_);
    int produced = 0;
    if (sent == AVERROR(EAGAIN)) {
        // The decoder is full: drain it, then the packet goes in.
        produced += receiveFrames();
        sent = avcodec_send_packet(context_, packet_);
    }
    // Pictures may come out later than their packets because of reordering, so one unit can yield
    // none or several.
    produced += receiveFrames();
    // The measured time includes conversion and the sink's work, since receiveFrames delivers the
    // pictures itself.
    totalDecodeUs_ += std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started)
                          .count();
    // The decoder copied the bytes; the caller keeps its payload.
    packet_->data = nullptr;
    packet_->size = 0;
    // A rejected packet is an error only if no picture came out; those drained before the second
    // attempt still count.
    if (produced == 0 && sent < 0) {
        engineLog(3, "Decode video frame %lld fail ret: %s\n", static_cast<long long>(pts),
                  ffmpegErrorText(sent).c_str());
        return -1;
    }
    return produced;
}

int FFmpeg_VideoDecoder::receiveFrames()
{
    int produced = 0;
    for (;;) {
        const int received = avcodec_receive_frame(context_, frame_);
        // Needing more input, the end of the stream and a real error all end the loop alike.
        if (received < 0)
            break;
        // Must be raised before the average below is computed, which would otherwise divide by
        // zero on the first picture.
        ++frameCount_;
        ++produced;
        engineLog(0, "avcodec_decode_video2 outframe avgDecodeTime = %lld format=%d",
                  static_cast<long long>(totalDecodeUs_ / 1000 / frameCount_), frame_->format);
        outputFrame(frame_);
        // Gives up the decoder's buffers, so the pointers passed by outputFrame are only good
        // during the sink's call.
        av_frame_unref(frame_);
    }
    return produced;
}

bool FFmpeg_VideoDecoder::convert(AVFrame* frame)
{
    // The scaler and its target frame are reused while size and format stay the same, which saves
    // setting them up for each picture.
    if (!scaler_ || frame->width != convertedWidth_ || frame->height != convertedHeight_ ||
        frame->format != convertedSourceFormat_) {
        sws_freeContext(scaler_);
        scaler_ = nullptr;
        av_frame_free(&converted_);
        // YUVA420P goes to RGBA to keep its alpha channel. Other formats become plain YUV420P at
        // the same size.
        const bool toRgba = frame->format == AV_PIX_FMT_YUVA420P;
        const AVPixelFormat target = toRgba ? AV_PIX_FMT_RGBA : AV_PIX_FMT_YUV420P;
        scaler_ = sws_getContext(frame->width, frame->height, static_cast<AVPixelFormat>(frame->format),
                                 frame->width, frame->height, target, SWS_BILINEAR, nullptr, nullptr, nullptr);
        converted_ = av_frame_alloc();
        if (!scaler_ || !converted_) {
            engineLog(4, "%s cannot convert pixel format %d\n", kTag, frame->format);
            return false;
        }
        FrameColour colour{isFullRange(frame), frame->colorspace};
        applyColourDetails(scaler_, colour, toRgba);
        converted_->format = target;
        converted_->width = frame->width;
        converted_->height = frame->height;
        // Format and size must be set before this call, which derives the plane layout from them.
        // The 0 leaves the alignment to FFmpeg.
        if (av_frame_get_buffer(converted_, 0) < 0) {
            engineLog(4, "%s cannot allocate the conversion frame\n", kTag);
            av_frame_free(&converted_);
            return false;
        }
        convertedWidth_ = frame->width;
        convertedHeight_ = frame->height;
        convertedSourceFormat_ = frame->format;
    }
    // sws_scale returns the number of rows written, so 0 or less means there is no usable picture.
    return sws_scale(scaler_, frame->data, frame->linesize, 0, frame->height, converted_->data,
                     converted_->linesize) > 0;
}

int64_t FFmpeg_VideoDecoder::missingPts() const
{
    // Re-cut packets hold several pictures under one time: the pictures after
    // the first follow the last one shown by a frame's duration.
    if (parser_ && lastOutputPts_ != INT64_MIN && context_->framerate.num > 0 && context_->framerate.den > 0)
        return lastOutputPts_ + av_rescale_q(1, av_inv_q(context_->framerate), AVRational{1, 1000});
    return fallbackPts_;
}

void FFmpeg_VideoDecoder::outputFrame(AVFrame* frame)
{
    VideoFrameSink* sink = sink_.load(std::memory_order_acquire);
    if (!sink)
        return;
    int64_t pts = frame->best_effort_timestamp;
    // Here -1 counts as a missing time too, next to FFmpeg's own marker.
    if (pts == -1 || pts == AV_NOPTS_VALUE)
        pts = missingPts();
    // Stored before the conversion, so that later derived times go on from this picture even if it
    // cannot be converted.
    lastOutputPts_ = pts;

    const AVFrame* picture = frame;
    int32_t kind = VEL_FRAME_YUV420;
    FrameColour colour{isFullRange(frame), frame->colorspace};
    if (!isDisplayableYuv420(frame->format)) {
        if (!convert(frame))
            return;
        picture = converted_;
        if (converted_->format == AV_PIX_FMT_RGBA)
            kind = VEL_FRAME_RGBA;
        else if (converted_->format == AV_PIX_FMT_BGRA)
            kind = VEL_FRAME_BGRA;
    }

    if (DecodedFrameRecorder* recorder = recorder_.load(std::memory_order_acquire); recorder && recorder->recording()) {
        const int64_t decodedPts = frame->pts;
        // The recorder gets the decoder's own picture, not the converted one, with the best-effort
        // time. The old pts is put back because packetPts is read from it below.
        frame->pts = frame->best_effort_timestamp;
        recorder->queueVideoFrame(frame);
        frame->pts = decodedPts;
    }

    VelVideoFrame record{};
    for (int plane = 0; plane < 3; ++plane) {
        // Only pointers are copied, so the sink must take the pixels before it returns. For RGBA
        // just the first plane is set.
        record.planes[plane] = picture->data[plane];
        record.lineSizes[plane] = picture->linesize[plane];
    }
    record.width = frame->width;
    record.height = frame->height;
    record.kind = kind;
    record.pts = pts;
    record.sequence = sequence_;
    record.sarNum = frame->sample_aspect_ratio.num;
    record.sarDen = frame->sample_aspect_ratio.den;
    record.packetPts = frame->pts;
    sink->onDecodedFrame(record, colour);
}

void FFmpeg_VideoDecoder::onNalu(const NaluUnit& unit)
{
    // Type 7 is the H.264 sequence parameter set, which carries the picture size.
    if (unit.type != 7 || unit.length < 5 || !unit.data)
        return;
    // Skips the start code and the one-byte unit header: with a 4-byte start code, parsing begins
    // at byte 5. The check below makes sure at least one byte is left.
    const int32_t skip = unit.startCodeLength + 1;
    if (skip < 1 || skip >= unit.length)
        return;
    const auto size = parseSpsSize(unit.data + skip, static_cast<size_t>(unit.length - skip));
    if (!size)
        return;
    // Taken only once a size was parsed, so other units do not wait for a decode in progress.
    std::lock_guard lock(decodeLock_);
    const int32_t width = context_ ? context_->width : 0;
    const int32_t height = context_ ? context_->height : 0;
    engineLog(2, "videodecoder NewOMXDecode: orig_width = %d,orig_height = %d changed_width = %d,changed_height = %d\n",
              width, height, size->width, size->height);
    // Updates the size in the open context without reopening the decoder. With no context, the
    // zeros above serve only the log line.
    if (context_ && (size->width != width || size->height != height)) {
        context_->width = size->width;
        context_->height = size->height;
    }
}

}  // namespace vel
