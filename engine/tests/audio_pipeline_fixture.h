// Test helper: a live player whose audio path is fed from a file made with ffmpeg.
#pragma once

#include "audio/audio_manager.h"
#include "demuxed_audio.h"
#include "message_recorder.h"
#include "player/velplayer.h"

#include <memory>

namespace vel::test {

class AudioPipelineFixture {
public:
    // Two seconds of a 440 Hz tone, 44.1 kHz stereo AAC with ADTS headers.
    AudioPipelineFixture();
    ~AudioPipelineFixture();

    Velplayer& player() { return *player_; }
    AudioManager& audio() { return player_->audio(); }
    MessageRecorder& messages() { return messages_; }

    // Starts the path and gives it the stream's format.
    void start();
    // Pushes every packet once, timestamps shifted by offsetMs; returns the last pts.
    int64_t pushAll(int64_t offsetMs = 0);
    // Pushes the first `count` packets; returns the last pts.
    int64_t pushFirst(size_t count);
    int64_t firstPts() const { return source_->packets().front().pts; }
    // Waits until the queue is empty and the clock has reached `pts`.
    void waitUntilPlayedTo(int64_t pts);

private:
    MessageRecorder messages_;
    std::unique_ptr<DemuxedAudio> source_;
    std::unique_ptr<Velplayer> player_;
};

}  // namespace vel::test
