// The render thread: takes paced frames, draws them into the host's window and
// hands them to the host as RGBA; keeps the last frame for snapshots.
#pragma once

#include "foundation/callback_gate.h"
#include "video/rgba_converter.h"
#include "video/video_frame_sink.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace vel {

class VideoManager;

class VideoOutput {
public:
    explicit VideoOutput(VideoManager& manager) : manager_(manager) {}
    VideoOutput(const VideoOutput&) = delete;
    VideoOutput& operator=(const VideoOutput&) = delete;
    ~VideoOutput();

    // Read once, when the render thread starts.
    void setNativeWindow(void* window);
    // Frames reach the callback through the player's gate (none: always).
    void setFrameCallback(VelVideoFrameCallback callback, int64_t user, CallbackGate* gate = nullptr);

    // Starts the render thread unless it runs; false when it cannot be started.
    bool startRender();
    // Joins the render thread; safe from several threads at once. On the render
    // thread itself (a host callback) it only stops the thread.
    void stopRender();

    // Writes the last shown frame as a JPEG file: 0 written, -1 otherwise.
    int snap(const char* path);
    // Pull mode: takes a frame for the host like the render thread does (see
    // FetchResult); the record stays valid until the next take.
    int32_t pullFrame(VelVideoFrame& frame);

    int64_t deliveredFrames() const { return delivered_.load(std::memory_order_relaxed); }

private:
    void renderLoop(void* nativeWindow);
    int32_t takeFrame(VelVideoFrame& frame, FrameColour& colour);
    void deliver(const VelVideoFrame& frame, const FrameColour& colour);

    // Waits for a join in progress, then joins the render thread; threadMutex_ held.
    void joinLocked(std::unique_lock<std::mutex>& lock);

    VideoManager& manager_;
    // Guards starting and joining the render thread.
    std::mutex threadMutex_;
    std::condition_variable joined_;
    std::thread thread_;
    std::thread::id renderId_;
    bool joining_ = false;
    std::atomic<bool> stop_{false};

    std::mutex hostMutex_;
    void* nativeWindow_ = nullptr;
    VelVideoFrameCallback callback_ = nullptr;
    int64_t callbackUser_ = 0;
    CallbackGate* gate_ = nullptr;

    // Guards the frame fetch and the last shown frame against a snapshot.
    std::mutex frameMutex_;
    VelVideoFrame lastShown_{};
    FrameColour lastShownColour_{};

    // Render thread only.
    RgbaConverter converter_;
    AlignedBuffer rgba_;
    std::atomic<int64_t> delivered_{0};
};

}  // namespace vel
