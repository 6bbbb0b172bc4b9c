// Takes decoded frames for display: pacing against the audio or wall clock, late drops, sync levels.
#pragma once

#include "video/aligned_buffer.h"
#include "video/video_frame_queue.h"

#include <cstdint>
#include <atomic>
#include <mutex>

namespace vel {

class VideoManager;
class VideoPlayerLink;

// Fetch results.
enum FetchResult : int32_t {
    kFetchNewFrame = 0,
    kFetchHeldFrame = 1,
    kFetchNoFrame = -2,
    kFetchStopping = -3,
};

// Runs on the render thread or the frame-pull export's thread, under the
// manager's stop lock (VideoManager::fetchDisplayFrame).
class DisplayPacer {
public:
    DisplayPacer(VideoManager& manager, VideoPlayerLink& player) : manager_(manager), player_(player) {}

    int32_t fetch(VelVideoFrame& out, FrameColour* colour);
    // A flush: the next frame is shown without pacing against the last one.
    void forgetLastShown();
    // The held frame's pixels are kept by the pacer; drop them (stop).
    void dropHeld();
    int64_t currentStreamTime();
    int32_t syncLevel() const { return syncLevel_; }
    int64_t renderCount() const { return renderCount_; }
    // True from taking a frame off the queue until it was given back, dropped,
    // or handed on (the next fetch comes only after that).
    bool frameInHand() const { return inHand_.load(std::memory_order_acquire); }

private:
    bool paceNextFrame(QueuedFrame& frame);
    bool showOrDrop(QueuedFrame& frame, bool audioSync, int64_t delay);
    bool syncLevelFor(int64_t framePts);
    void hold(const QueuedFrame& frame);

    VideoManager& manager_;
    VideoPlayerLink& player_;

    int64_t lastShownPts_ = 0;
    int64_t lastShownWallMs_ = 0;
    int64_t lastDelay_ = 0;
    int32_t syncLevel_ = 0;
    int64_t renderCount_ = 0;
    // Written by the display side, read by the decode thread for the end of the stream.
    std::atomic<bool> inHand_{false};

    // The frame last handed out, with a copy of its pixels: its pool block goes
    // back at once, so a pool rebuild can never pull pixels from under a reader.
    QueuedFrame held_{};
    AlignedBuffer heldPixels_;

    std::mutex streamTimeMutex_;
    int64_t streamTime_ = 0;
    int64_t streamFrameTime_ = 0;
    int64_t currentTime_ = 0;
};

}  // namespace vel
