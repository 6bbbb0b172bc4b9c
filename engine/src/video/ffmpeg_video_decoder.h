// Software video decoder over FFmpeg with skip levels for a lagging video.
#pragma once

#include "foundation/media_packet.h"
#include "port/critical_section.h"
#include "video/nal_framing.h"
#include "video/nalu_analyzer_sink.h"
#include "video/video_frame_sink.h"

#include <atomic>
#include <cstdint>

struct AVCodecContext;
struct AVCodecParserContext;
struct AVCodecParameters;
struct AVFrame;
struct AVPacket;
struct SwsContext;

namespace vel {

class DecodedFrameRecorder;

class FFmpeg_VideoDecoder : public NaluAnalyzerSink {
public:
    FFmpeg_VideoDecoder();
    FFmpeg_VideoDecoder(const FFmpeg_VideoDecoder&) = delete;
    FFmpeg_VideoDecoder& operator=(const FFmpeg_VideoDecoder&) = delete;
    ~FFmpeg_VideoDecoder() override;

    // Opens by codec id (FFmpeg's AVCodecID); with the demuxed stream's
    // parameters the context is filled from them (extradata included).
    bool openDecoder(int32_t codecId, const AVCodecParameters* stream = nullptr);
    void close();
    bool isOpen();
    // From now until the decoder closes, packets are cut again into whole
    // pictures by the parser of the decoder's codec: a demuxer that kept parsing
    // a stream as the codec it began with (a change at a discontinuity) cuts the
    // new codec's pictures at the wrong places.
    void recutPackets();
    // How the open decoder delimits the units of a packet: length prefixes when
    // it was opened with avcC/hvcC extradata, else (and while closed) start codes.
    NalFraming framing() const { return {framingLengthSize_.load(std::memory_order_acquire)}; }

    // -1 without a context or on a decoding error, 0 for a packet held back by
    // the drop mark, else the number of frames it produced. The sink gets the
    // frames under the decoder's lock, then its onDecodeFinished without it.
    int decode(const MediaPacket& packet);
    // Drops what the decoder holds and resets the counters (seeks and flushes).
    void flush();

    void onNalu(const NaluUnit& unit) override;

    void setSink(VideoFrameSink* sink) { sink_.store(sink, std::memory_order_release); }
    void setRecorder(DecodedFrameRecorder* recorder) { recorder_.store(recorder, std::memory_order_release); }

    // Written by the sync rule; applied before the next packet.
    void setWantedLevel(int32_t level);
    int32_t wantedLevel();
    int32_t currentLevel();

    int64_t frameCount() const { return frameCount_; }

private:
    int decodePacket(const MediaPacket& packet);
    // Sends one whole unit (null data drains) and takes the frames; -1 when it failed and gave none.
    int decodeUnit(const uint8_t* data, int size, int64_t pts, int64_t dts, bool key);
    // A new parser (and its context) for the decoder's codec; false when there is none.
    bool startParser();
    void stopParser();
    void applySkipLevel(const MediaPacket& packet);
    int receiveFrames();
    void outputFrame(AVFrame* frame);
    // Time for a picture that has none of its own.
    int64_t missingPts() const;
    bool convert(AVFrame* frame);

    CriticalSection decodeLock_;
    CriticalSection levelLock_;

    AVCodecContext* context_ = nullptr;
    AVFrame* frame_ = nullptr;
    AVPacket* packet_ = nullptr;
    // Set while packets are cut again; the parser writes what it learns into a context of its own.
    AVCodecParserContext* parser_ = nullptr;
    AVCodecContext* parserContext_ = nullptr;
    int32_t codecId_ = 0;
    // Of the packet being decoded: the frame's fallback time and sequence number.
    int64_t fallbackPts_ = 0;
    // Time of the last picture given out, for re-cut pictures that came without one.
    int64_t lastOutputPts_ = INT64_MIN;
    int32_t sequence_ = 0;

    SwsContext* scaler_ = nullptr;
    AVFrame* converted_ = nullptr;
    int32_t convertedWidth_ = 0;
    int32_t convertedHeight_ = 0;
    int32_t convertedSourceFormat_ = -1;

    int32_t currentLevel_ = 0;
    int32_t wantedLevel_ = 0;
    bool dropMark_ = false;
    int64_t markTime_ = 0;

    int64_t frameCount_ = 0;
    int64_t totalDecodeUs_ = 0;

    // Written under the decode lock at open and close; read by the packet check.
    std::atomic<int32_t> framingLengthSize_{0};
    std::atomic<VideoFrameSink*> sink_{nullptr};
    std::atomic<DecodedFrameRecorder*> recorder_{nullptr};
};

}  // namespace vel
