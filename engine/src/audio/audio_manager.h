// A player's audio path: the packet queue, buffering decisions on the cache and
// the audio thread that decodes, keeps the clock and feeds the shared output.
#pragma once

#include "audio/audio_output_source.h"
#include "audio/ffmpeg_audio_decoder.h"
#include "audio/level_meter.h"
#include "audio/pcm_tap.h"
#include "foundation/ordered_hand_off.h"
#include "audio/time_stretcher.h"
#include "foundation/comn_thread.h"
#include "foundation/mem_queue.h"
#include "foundation/message_target.h"
#include "port/critical_section.h"
#include "port/manual_reset_event.h"
#include "velplayer_api.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>

namespace vel {

class AvSyncManager;
class Velplayer;

class AudioManager : public comn::Thread {
public:
    static constexpr int64_t kArenaBytes = 1024000;

    // Registers the output source with the shared device.
    AudioManager(Velplayer* player, AvSyncManager* sync);
    ~AudioManager() override;

    // Sizes and clears the queue and starts the audio thread (true also when running).
    bool start();
    // Switches sound off, stops and joins the audio thread, frees the queue.
    void stop();

    // The stream's format; a recorded-stream player opens the output at once.
    int setAudioParams(int32_t sampleRate, int32_t channels, AVCodecID codecId, const AudioInputDescription* input,
                       AVFormatContext* demuxer);
    // Queues one packet (waiting while the arena is full); -1 for a packet that
    // can never fit or when the queue is not running.
    int pushPacket(const MediaPacket& packet);
    int64_t cachedSpan();
    int64_t queuedPackets();
    comn::CMemQueue& queue() { return queue_; }

    int soundOn();
    void soundOff();
    bool soundIsOn() { return soundOn_.load(std::memory_order_acquire); }

    // Where this path's messages go (a copy of the player's callback).
    void setMessageTarget(VelMsgCallback callback, int64_t handle, int64_t user);
    void setPlaybackRate(float rate);
    // No more input: a buffering in progress ends (nothing will fill it), so
    // what is queued on either path plays out.
    void setStreamEnded(bool ended);
    void setReconnecting(bool on) { reconnecting_.store(on, std::memory_order_release); }
    // A live reader that reconnects: forgets the input it was given, closes the
    // decoder so the next stream's format opens it again, and restarts the
    // first-audio marks.
    void unlinkDemuxer(const AVFormatContext* demuxer);
    // Waits until the audio thread has handed on the PCM it is playing, which
    // lives in the decoder.
    void closeDecoder();
    // Wall time and pts of the first audio played since the start (0 before it).
    int64_t firstAudioWallMs() const { return firstClockWallMs_.load(std::memory_order_acquire); }
    int64_t firstAudioPts() const { return firstClockPts_.load(std::memory_order_acquire); }
    void resetFirstAudio();

    AudioOutputSource& output() { return output_; }
    // The decoder a recorded-stream player's own audio thread decodes with.
    FFmpeg_AudioDecoder& decoder() { return decoder_; }
    // Hands decoded PCM to the host's tap when one is installed.
    void deliverToTap(const uint8_t* pcm, int32_t length)
    {
        if (tap_.installed())
            tap_.deliver(pcm, length, decoder_.outputSampleRate(), decoder_.outputChannels());
    }
    bool outputOpen() { return outputOpen_.load(std::memory_order_acquire); }
    // How far the sound being heard is behind the audio clock, in ms of the
    // stream, as of the last block this path handed to the output.
    int64_t heardLagMs() const { return heardLagMs_.load(std::memory_order_acquire); }
    void setTap(VelAudioSourceCallback callback, int64_t user, int64_t startValueMs, void* buffer,
                int32_t bufferLength);
    int32_t levelHeight(float volume) { return levelMeter_.read(volume); }
    bool buffered() const { return buffered_.load(std::memory_order_acquire); }

protected:
    int run() override;
    void wake() override { wakeEvent_.set(); }

private:
    int openOutput();
    void cacheCheck(const MediaPacket& packet);
    // Ends the buffering when the cache is enough; true when a report was queued.
    bool cacheCheckLocked(const MediaPacket& packet);
    bool playOnePacket();
    void dropSilently();
    // Frees queued packets older than minimumPts; the first one at or after it becomes current.
    bool dropUntil(int64_t minimumPts, MediaPacket& current, bool groupDrop);
    void updateClock(const int64_t* pts);
    void waitForRoom(int64_t wanted);
    void notify(int64_t code, int64_t a1, int64_t a2);
    // Queues a buffering start or end; call with bufferingMutex_ held.
    void queueBufferingReport(int64_t code, bool withPlayerHook);
    // Sends the queued buffering reports in the order their changes happened,
    // with no lock held (the host may call back into the player).
    void deliverBufferingReports();
    bool hasMessageTarget();
    bool liveKind() const;
    bool videoOnly() const;

    Velplayer* const player_;
    AvSyncManager* const sync_;
    comn::CMemQueue queue_;
    FFmpeg_AudioDecoder decoder_;
    AudioOutputSource output_;
    LevelMeter levelMeter_;
    PcmTap tap_;
    vel::ManualResetEvent wakeEvent_;

    // Guards the sound switch; the second lock serialises output opening.
    CriticalSection soundLock_;
    CriticalSection openLock_;

    int32_t sampleRate_ = 16000;
    int32_t channels_ = 1;
    AVCodecID codecId_ = AV_CODEC_ID_AAC;
    std::optional<AudioInputDescription> inputDescription_;
    AVFormatContext* demuxer_ = nullptr;

    std::atomic<bool> paramsKnown_{false};
    std::atomic<bool> outputOpen_{false};
    std::atomic<bool> outputFailed_{false};
    std::atomic<bool> ready_{false};
    std::atomic<bool> soundOn_{true};
    std::atomic<bool> buffered_{false};
    std::atomic<bool> firstBufferingPending_{true};
    std::atomic<bool> variantOnePending_{true};
    std::atomic<bool> streamEnded_{false};
    std::atomic<bool> reconnecting_{false};
    std::atomic<int64_t> heardLagMs_{0};
    bool firstDecoded_ = false;

    // The feeder (cache check) and the audio thread (first look, running dry)
    // both change the buffering state: each change is decided and made under
    // this mutex, so neither acts on a state the other has just left, and its
    // report is queued in the same step so the reports keep that order.
    std::mutex bufferingMutex_;
    struct BufferingReport {
        int64_t code;
        bool withPlayerHook;
    };
    OrderedHandOff<BufferingReport> bufferingReports_;

    // Held by the audio thread from a decode until the PCM is handed on, and by
    // a reader that closes the decoder for the next stream.
    std::mutex decodedMutex_;

    MessageTarget messages_;

    std::atomic<float> rate_{1.0f};
    std::unique_ptr<TimeStretcher> catchUp_;
    float catchUpSpeed_ = 1.0f;
    std::unique_ptr<uint8_t[]> catchUpBuffer_;

    // Written by the audio thread, read and reset by the live reader.
    std::atomic<int64_t> firstClockWallMs_{0};
    std::atomic<int64_t> firstClockPts_{0};
    // Wall-clock anchor of the silent path (no device or sound off).
    int64_t silentAnchorWallMs_ = -1;
    int64_t silentAnchorPts_ = 0;
    uint32_t lastNoRoomLogTick_ = 0;
};

}  // namespace vel
