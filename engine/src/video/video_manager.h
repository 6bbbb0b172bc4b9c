// One player's video path: packet queue, decode thread, decoded-frame queue and its pool.
#pragma once

#include "foundation/comn_thread.h"
#include "foundation/mem_queue.h"
#include "foundation/ordered_hand_off.h"
#include "video/display_pacer.h"
#include "video/ffmpeg_video_decoder.h"
#include "video/stream_metadata.h"
#include "video/video_frame_queue.h"
#include "video/video_frame_sink.h"
#include "video/video_output.h"
#include "video/video_player_link.h"

#include <atomic>
#include <cstdint>
#include <mutex>

struct AVCodecParameters;

namespace vel {

class VideoManager : public comn::Thread, public VideoFrameSink {
public:
    static constexpr int64_t kPacketArenaBytes = 15728640;
    static constexpr int64_t kInitialPoolBytes = 16777216;
    static constexpr size_t kMaxQueuedFrames = 5;

    explicit VideoManager(VideoPlayerLink& player);
    ~VideoManager() override;

    // Sizes the queues and starts the decode thread; true when already running.
    bool start();
    // Joins the decode thread, closes the decoder and frees the queues.
    void stop();
    // Drops queued packets and frames and what the decoder holds (seeks, rate changes).
    void flushDecoder();

    // 0; a refused packet is logged and dropped.
    int pushPacket(const MediaPacket& packet);
    bool onDecodedFrame(const VelVideoFrame& frame, const FrameColour& colour) override;
    void onDecodeFinished() override;
    void postMessage(int64_t code, int64_t a1, int64_t a2);

    // Sets the codec; with the demuxed stream's parameters the decoder opens now.
    void setVideoCodec(int32_t codecId, const AVCodecParameters* stream = nullptr);
    int32_t codecId() const { return codecId_.load(std::memory_order_relaxed); }
    bool hasAudioSync();

    int64_t cachedSpan() { return packets_.span(); }
    int64_t queuedPackets() { return packets_.count(); }
    comn::CMemQueue& packetQueue() { return packets_; }
    bool running() const { return running_.load(std::memory_order_acquire); }
    bool exiting() const { return exiting_.load(std::memory_order_acquire); }
    bool buffered() const { return buffered_.load(std::memory_order_acquire); }
    // A picture was shown since the start or the last flush.
    bool pictureShown() const { return !firstFrame_.load(std::memory_order_acquire); }

    void setBackground(bool on) { background_.store(on, std::memory_order_relaxed); }
    bool background() const { return background_.load(std::memory_order_relaxed); }
    void setHalfDisplay(bool on) { halfDisplay_.store(on, std::memory_order_relaxed); }
    void setRotated(bool on) { rotated_.store(on, std::memory_order_relaxed); }
    // While set, decoded frames only advance the decoder (an exact seek decodes up to its target).
    void setAccurateSeek(bool on) { accurateSeek_.store(on, std::memory_order_release); }
    bool accurateSeek() const { return accurateSeek_.load(std::memory_order_acquire); }
    void setPlaybackRate(float rate) { playbackRate_.store(rate, std::memory_order_relaxed); }
    float playbackRate() const { return playbackRate_.load(std::memory_order_relaxed); }
    // An end arms one end-of-stream report, sent once the packet queue has drained.
    void setStreamEnded(bool on);
    bool connectInBackground() const { return metadata_.connectInBackground(); }

    // Takes the next frame for display (see FetchResult); the record and its
    // pixels stay valid until the next fetch.
    int32_t fetchDisplayFrame(VelVideoFrame& frame, FrameColour* colour = nullptr);
    // Stream wall-clock time of the frame on display, 0 before any time unit.
    int64_t currentStreamTime() { return pacer_.currentStreamTime(); }
    int32_t syncLevel() const { return pacer_.syncLevel(); }

    // 0 written, -1 otherwise.
    int snap(const char* path) { return output_.snap(path); }

    FFmpeg_VideoDecoder& decoder() { return decoder_; }
    VideoOutput& output() { return output_; }
    VideoFrameQueue& frames() { return frames_; }
    StreamMetadata& metadata() { return metadata_; }

protected:
    int run() override;

private:
    friend class DisplayPacer;

    bool startRule();
    bool takePacket(MediaPacket& packet, int32_t previewMs, bool& fromPreviewCache);
    void decodeOne(MediaPacket& packet, bool keepPayload);
    void noMorePackets();
    void reportEndWhenDrained();
    void updateDisplayNow();
    bool growPoolFor(const VelVideoFrame& frame);
    bool rebuildPool();
    void sendBufferingEnded();
    void sendBufferingStarted();
    // Queues a message of a decoded frame (the decoder's lock is held) for onDecodeFinished.
    void holdMessage(int64_t code, int64_t a1, int64_t a2);

    VideoPlayerLink& player_;
    comn::CMemQueue packets_;
    FFmpeg_VideoDecoder decoder_;
    VideoFrameQueue frames_;
    StreamMetadata metadata_{player_};
    DisplayPacer pacer_{*this, player_};
    VideoOutput output_{*this};

    // Serialises stop with the display side's frame fetch.
    std::mutex stopMutex_;

    std::atomic<int32_t> codecId_{27};

    std::atomic<bool> running_{false};
    std::atomic<bool> exiting_{false};
    std::atomic<bool> dropUntilKey_{false};
    std::atomic<bool> buffered_{false};
    std::atomic<bool> bufferingStartPending_{true};
    std::atomic<bool> firstFrame_{true};
    // Set by a flush, taken by the display side: pacing starts afresh.
    std::atomic<bool> lastShownReset_{false};
    std::atomic<bool> poolGrowthPending_{false};
    std::atomic<bool> displayNow_{false};
    std::atomic<bool> streamEnded_{false};
    std::atomic<bool> endReported_{false};
    std::atomic<bool> background_{false};
    std::atomic<bool> halfDisplay_{false};
    std::atomic<bool> rotated_{false};
    std::atomic<bool> accurateSeek_{false};
    std::atomic<float> playbackRate_{1.0f};

    std::atomic<int32_t> lastWidth_{0};
    std::atomic<int32_t> lastHeight_{0};

    // The messages of decoded frames, sent in order by one decoding thread at a
    // time once its decode call released the decoder's lock.
    struct HeldMessage {
        int64_t code;
        int64_t a1;
        int64_t a2;
    };
    OrderedHandOff<HeldMessage> heldMessages_;

    // Preview replay: packets stay queued and are read by index.
    int32_t previewIndex_ = 0;
};

}  // namespace vel
