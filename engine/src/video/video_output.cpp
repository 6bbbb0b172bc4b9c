// Render thread and snapshot.
#include "video/video_output.h"

#include "foundation/engine_log.h"
#include "port/os_thread.h"
#include "video/display_pacer.h"
#include "video/jpeg_snapshot.h"
#include "video/sdl_video_window.h"
#include "video/video_manager.h"

#include <chrono>

namespace vel {
namespace {

constexpr const char* kTag = "sdl video";
constexpr uint32_t kIdleMs = 20;

}  // namespace

VideoOutput::~VideoOutput()
{
    stopRender();
}

void VideoOutput::setNativeWindow(void* window)
{
    std::lock_guard lock(hostMutex_);
    nativeWindow_ = window;
}

void VideoOutput::setFrameCallback(VelVideoFrameCallback callback, int64_t user, CallbackGate* gate)
{
    std::lock_guard lock(hostMutex_);
    callback_ = callback;
    callbackUser_ = user;
    gate_ = gate;
}

bool VideoOutput::startRender()
{
    std::unique_lock lock(threadMutex_);
    // A render thread stopped from inside its own callback has not been joined yet.
    if (stop_ && std::this_thread::get_id() != renderId_)
        joinLocked(lock);
    if (thread_.joinable())
        return true;
    void* window;
    {
        std::lock_guard host(hostMutex_);
        window = nativeWindow_;
    }
    stop_ = false;
    try {
        // The render thread: started here, joined by stopRender (view removed or manager destroyed).
        thread_ = std::thread([this, window] { renderLoop(window); });
    } catch (const std::system_error& error) {
        engineLog(4, "%s cannot start the render thread: %s\n", kTag, error.what());
        return false;
    }
    renderId_ = thread_.get_id();
    return true;
}

void VideoOutput::stopRender()
{
    std::unique_lock lock(threadMutex_);
    if (!thread_.joinable() && !joining_)
        return;
    stop_ = true;
    // From inside one of its own callbacks the thread only stops: it ends once
    // the callback returns, and the next stop (or the destructor) joins it.
    if (std::this_thread::get_id() == renderId_)
        return;
    joinLocked(lock);
}

void VideoOutput::joinLocked(std::unique_lock<std::mutex>& lock)
{
    // A view removed while the player closes: one thread joins, the other waits
    // for that, so neither returns while the render thread still runs.
    while (joining_)
        joined_.wait(lock);
    if (!thread_.joinable())
        return;
    std::thread thread = std::move(thread_);
    joining_ = true;
    // Joined without the lock: the render thread may stop itself meanwhile.
    lock.unlock();
    thread.join();
    lock.lock();
    joining_ = false;
    renderId_ = std::thread::id{};
    joined_.notify_all();
}

int32_t VideoOutput::takeFrame(VelVideoFrame& frame, FrameColour& colour)
{
    std::lock_guard lock(frameMutex_);
    const int32_t result = manager_.fetchDisplayFrame(frame, &colour);
    if (result == kFetchNewFrame) {
        lastShown_ = frame;
        lastShownColour_ = colour;
    }
    return result;
}

int32_t VideoOutput::pullFrame(VelVideoFrame& frame)
{
    FrameColour colour;
    return takeFrame(frame, colour);
}

void VideoOutput::renderLoop(void* nativeWindow)
{
    SdlVideoWindow window;
    // Without a window (or when it cannot be used) frames still go to the host's
    // callback: that is how the application shows video.
    if (nativeWindow && !window.open(nativeWindow))
        engineLog(3, "%s no window to draw into, frames go to the callback only\n", kTag);

    while (!stop_) {
        VelVideoFrame frame{};
        FrameColour colour;
        const auto asked = std::chrono::steady_clock::now();
        const int32_t result = takeFrame(frame, colour);
        if (result != kFetchNewFrame) {
            // Frames dropped on the way may have had SEI of their own.
            manager_.metadata().sendHeldSei();
            // Nothing new (stopping, no frame yet, paused, or not due): a frame
            // already shown is not drawn or delivered again, and a fetch that
            // answered at once (a paused player) must not turn into a busy loop.
            if (std::chrono::steady_clock::now() - asked < std::chrono::milliseconds(kIdleMs))
                sleepMs(kIdleMs);
            continue;
        }
        if (window.isOpen())
            window.draw(frame);
        deliver(frame, colour);
        // The frame's SEI goes out once it has been drawn and handed on, with
        // no lock held: the host may snap or pull the next frame from inside.
        manager_.metadata().sendHeldSei();
    }
    window.close();
    engineLog(2, "%s render thread exit.. \n", kTag);
}

void VideoOutput::deliver(const VelVideoFrame& frame, const FrameColour& colour)
{
    VelVideoFrameCallback callback;
    int64_t user;
    CallbackGate* gate;
    {
        std::lock_guard lock(hostMutex_);
        callback = callback_;
        user = callbackUser_;
        gate = gate_;
    }
    if (!callback)
        return;
    const CallbackGate::Pass pass(gate);
    if (!pass)
        return;
    {
        // The pixels belong to the pacer's held frame, which only a fetch replaces.
        std::lock_guard lock(frameMutex_);
        if (!converter_.convert(frame, colour, rgba_))
            return;
    }
    VelVideoFrame rgba{};
    rgba.planes[0] = rgba_.data();
    rgba.lineSizes[0] = frame.width * 4;
    rgba.width = frame.width;
    rgba.height = frame.height;
    rgba.kind = VEL_FRAME_RGBA;
    callback(&rgba, user);
    delivered_.fetch_add(1, std::memory_order_relaxed);
}

int VideoOutput::snap(const char* path)
{
    std::lock_guard lock(frameMutex_);
    return writeJpegSnapshot(lastShown_, lastShownColour_, path);
}

}  // namespace vel
