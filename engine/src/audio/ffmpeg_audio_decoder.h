// Decodes audio packets to interleaved 16-bit PCM at the player's output format,
// following format changes inside the stream and applying the playback rate.
#pragma once

#include "audio/decoder_base.h"
#include "audio/time_stretcher.h"
#include "port/critical_section.h"

#include <atomic>
#include <memory>

extern "C" {
#include <libavutil/channel_layout.h>
}

struct AVCodec;
struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct SwrContext;

namespace vel {

class DecodedFrameRecorder;

class FFmpeg_AudioDecoder : public decoder_base {
public:
    static constexpr int64_t kBufferBytes = 1048576;

    FFmpeg_AudioDecoder();
    ~FFmpeg_AudioDecoder() override;

    int init(int32_t sampleRate, int32_t channels, AVCodecID codecId, const AudioInputDescription* input,
             AVFormatContext* demuxer) override;
    bool decode(const MediaPacket& packet, DecodedAudio& out) override;
    bool open(AVFormatContext* demuxer) override;
    void release();
    // Drops what the codec and the time stretcher hold (after a seek); nothing when closed.
    void flush();
    bool isOpen();

    // Reconfigures the time stretcher; serialised with decode.
    void setPlaybackRate(float rate);
    int32_t outputChannels();
    int32_t outputSampleRate();
    // While set and recording, every decoded frame goes to the recorder too.
    void setRecorder(DecodedFrameRecorder* recorder) { recorder_.store(recorder, std::memory_order_release); }

private:
    bool rebuildResampler();
    bool convertFrame(int64_t& fill);
    void releaseLocked();

    CriticalSection lock_;
    const AVCodec* codec_ = nullptr;
    AVCodecContext* context_ = nullptr;
    AVFrame* frame_ = nullptr;
    AVPacket* packet_ = nullptr;
    SwrContext* resampler_ = nullptr;
    bool open_ = false;

    AVCodecID codecId_ = AV_CODEC_ID_AAC;
    int32_t outRate_ = 16000;
    int32_t outChannels_ = 1;
    AVSampleFormat configuredFormat_ = AV_SAMPLE_FMT_FLTP;
    AVChannelLayout outLayout_ = AV_CHANNEL_LAYOUT_MONO;

    int32_t inRate_ = 0;
    AVSampleFormat inFormat_ = AV_SAMPLE_FMT_NONE;
    AVChannelLayout inLayout_{};

    std::unique_ptr<uint8_t[]> buffer_;
    TimeStretcher stretcher_;
    float rate_ = 1.0f;
    std::atomic<DecodedFrameRecorder*> recorder_{nullptr};
};

}  // namespace vel
