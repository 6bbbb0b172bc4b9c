// Records what a player decodes into a file: H.264 with AAC in the container the
// caller names, or an animated GIF without audio.
//
// The player owns one recorder and drives it like this:
//   initRecorder:  recorder.init(path, format, params, player's media info), then
//                  videoDecoder.setRecorder(&recorder) and, when
//                  recorder.recordsAudio(), audioDecoder.setRecorder(&recorder);
//   startRecorder: recorder.start();
//   stopRecorder:  recorder.stop(), then both decoders' setRecorder(nullptr);
//   destruction:   unhook the decoders, then recorder.close() (the destructor does).
// The decoders call queueVideoFrame / queueAudioFrame with every decoded frame
// while recording() holds. When a stopped recording's file is finished the
// message callback gets -500 once, on the recorder's video thread.
#pragma once

#include "recorder/decoded_frame_recorder.h"
#include "recorder/gif_pacer.h"
#include "recorder/recorder_audio_staging.h"
#include "recorder/recorder_frame_queue.h"
#include "recorder/recorder_output.h"
#include "recorder/recorder_picture_scaler.h"
#include "recorder/recorder_settings.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace vel {

class VelRecorder final : public DecodedFrameRecorder {
public:
    // code, a1, a2 as the player's message callback takes them.
    using MessageCallback = std::function<void(int64_t code, int64_t a1, int64_t a2)>;

    static constexpr int32_t kIdle = 0;
    static constexpr int32_t kRecording = 2;
    static constexpr int32_t kStopping = 3;
    static constexpr int64_t kStoppedMessage = -500;

    explicit VelRecorder(MessageCallback onMessage);
    VelRecorder(const VelRecorder&) = delete;
    VelRecorder& operator=(const VelRecorder&) = delete;
    ~VelRecorder() override;

    // Takes effect from the next start. Always 0; null texts keep the old values.
    int32_t init(const char* path, const char* format, const RecorderParams* params, const VelMediaInfo& mediaInfo);
    // Whether the audio decoder is to be hooked (not for a GIF).
    bool recordsAudio() const;
    // 0 recording, -1 while recording or stopping, or when the file cannot be made.
    int32_t start();
    // The encoder threads write what is queued, finish the file and send -500.
    int32_t stop();
    // Ends both threads at once; a recording still running is finished with
    // what was encoded so far (no -500).
    void close();

    int32_t state() const { return state_.load(std::memory_order_acquire); }
    // Frames waiting for the encoders, for a feeder that paces its input.
    size_t queuedFrames() { return videoQueue_.size() + audioQueue_.size(); }

    bool recording() const override { return state() == kRecording; }
    void queueVideoFrame(const AVFrame* frame) override;
    void queueAudioFrame(const AVFrame* frame) override;

private:
    void videoLoop();
    void audioLoop();
    void encodeVideoFrame(AVFrame& frame);
    void encodeAudioFrame(const AVFrame& frame);
    void finishAudio();
    void finishRecording();
    // The frame's pts from the recording's start, or nothing for a frame
    // from before it.
    std::optional<int64_t> sinceStart(int64_t ptsMs);
    void wakeThreads();
    // Whether no start came since the thread read `number`.
    bool sameRecording(uint64_t number) const;

    const MessageCallback onMessage_;

    // Serialises init, start, stop and the parts of close around the joins.
    mutable std::mutex controlMutex_;
    std::mutex closeMutex_;
    RecorderSettings pending_;
    // What the running recording was started with; written by start only
    // while no recording runs.
    RecorderSettings active_;

    std::thread videoThread_;
    std::thread audioThread_;
    std::atomic<int32_t> state_{kIdle};
    std::atomic<bool> stopFlag_{false};
    std::atomic<bool> audioFinished_{true};
    std::atomic<int64_t> basePts_{-1};
    // Counts the starts, so that a thread that saw one recording stopping
    // does not finish the next one, started while it waited.
    std::atomic<uint64_t> recordingNumber_{0};

    RecorderFrameQueue audioQueue_;
    RecorderFrameQueue videoQueue_;
    RecorderOutput output_;

    // Video thread only (and start, while no recording runs).
    RecorderPictureScaler scaler_;
    std::optional<GifPacer> gifPacer_;
    int64_t lastVideoPts_ = -1;

    // Audio thread only (and start, while no recording runs).
    RecorderAudioStaging audioStaging_;
};

}  // namespace vel
