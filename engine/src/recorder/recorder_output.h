// The recording's file: the muxer with its lock and the video and audio
// encoders that feed it.
#pragma once

#include "recorder/recorder_settings.h"

#include <mutex>

struct AVCodec;
struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct AVStream;

namespace vel {

class RecorderOutput {
public:
    RecorderOutput() = default;
    RecorderOutput(const RecorderOutput&) = delete;
    RecorderOutput& operator=(const RecorderOutput&) = delete;
    ~RecorderOutput();

    // Makes the encoders and writes the file's header; false (logged) on failure.
    bool open(const RecorderSettings& settings);
    // Drains both encoders and writes the trailer.
    void finish();
    void close();

    // Null when the recording has no such stream.
    AVCodecContext* videoEncoder() const { return video_.encoder; }
    AVCodecContext* audioEncoder() const { return audio_.encoder; }

    // One frame (pts in the encoder's time base) into the encoder and what it
    // gives back into the file; false when the encoder refused the frame.
    bool encodeVideo(const AVFrame* frame) { return encode(video_, frame); }
    bool encodeAudio(const AVFrame* frame) { return encode(audio_, frame); }

private:
    struct Track {
        AVCodecContext* encoder = nullptr;
        AVStream* stream = nullptr;
        AVPacket* packet = nullptr;  // used only by the track's own encoder thread
        const char* kind = "";
    };

    bool addVideo(const RecorderSettings& settings);
    bool addAudio(const RecorderSettings& settings);
    bool addTrack(Track& track, const AVCodec* codec);
    bool encode(Track& track, const AVFrame* frame);
    static void freeTrack(Track& track);

    std::mutex muxerLock_;
    AVFormatContext* output_ = nullptr;
    bool ioOpened_ = false;
    bool headerWritten_ = false;
    Track video_;
    Track audio_;
};

}  // namespace vel
