// Display pacing.
#include "video/display_pacer.h"

#include "foundation/engine_log.h"
#include "player/velplayer.h"
#include "port/os_thread.h"
#include "port/tick_clock.h"
#include "video/sync_level.h"
#include "video/video_manager.h"

#include <algorithm>
#include <cstring>

namespace vel {
namespace {

// Decides which decoded frame is on screen and when. fetch asks paceNextFrame for a due frame;
// that takes frames off the manager's queue, waits for the audio or wall clock, and passes each
// due frame to showOrDrop, which rejects late ones. hold then copies the pixels and frees the pool
// block, and while nothing new is due, fetch hands out that held copy again. lastShownPts_ and
// lastShownWallMs_ carry the timing from one frame to the next.
constexpr const char* kTag = "[VideoManager]";
// Longest a frame is held on one call before it goes back to the head of the queue.
constexpr int64_t kPushBackAfterMs = 150;
constexpr uint32_t kPaceStepMs = 20;

}  // namespace

void DisplayPacer::forgetLastShown()
{
    // 0 stands for "nothing shown yet": paceNextFrame then computes a delay of 0 for the next
    // frame.
    lastShownPts_ = 0;
}

void DisplayPacer::dropHeld()
{
    held_ = QueuedFrame{};
}

int64_t DisplayPacer::currentStreamTime()
{
    std::lock_guard lock(streamTimeMutex_);
    // Extends the last stamped time by the pts distance since then: a stamp of 1000000 at pts 5000
    // gives 1000400 at pts 5400. It is 0 until a stamped frame was shown.
    return streamTime_ ? streamTime_ + currentTime_ - streamFrameTime_ : 0;
}

void DisplayPacer::hold(const QueuedFrame& frame)
{
    held_ = frame;
    // Only pool frames are copied. Their lineSizes[0] holds the byte count of the whole picture,
    // not of one row.
    if (!ownsExternalBuffer(frame.frame.kind) && frame.frame.planes[0]) {
        const auto bytes = static_cast<size_t>(frame.frame.lineSizes[0]);
        heldPixels_.resize(bytes);
        if (heldPixels_.data())
            std::memcpy(heldPixels_.data(), frame.frame.planes[0], bytes);
        // The copy has to come first, because a released block may be filled with another picture.
        // If the copy's allocation failed, planes[0] becomes null below and fetch reports
        // kFetchNoFrame.
        manager_.frames_.release(frame);
        held_.frame.planes[0] = heldPixels_.data();
    }
}

int32_t DisplayPacer::fetch(VelVideoFrame& out, FrameColour* colour)
{
    // The frame of the previous fetch has been handed on by now.
    inHand_.store(false, std::memory_order_release);
    if (manager_.exiting_)
        return kFetchStopping;
    QueuedFrame frame;
    if (paceNextFrame(frame)) {
        hold(frame);
        ++renderCount_;
        out = held_.frame;
        if (colour)
            *colour = held_.colour;
        return held_.frame.planes[0] ? kFetchNewFrame : kFetchNoFrame;
    }
    out = held_.frame;
    if (colour)
        *colour = held_.colour;
    return held_.frame.planes[0] ? kFetchHeldFrame : kFetchNoFrame;
}

bool DisplayPacer::paceNextFrame(QueuedFrame& frame)
{
    // Reads and clears the request in one step, so one made at the same moment is not lost.
    if (manager_.lastShownReset_.exchange(false))
        lastShownPts_ = 0;
    // The pool is rebuilt only with an empty queue, since waiting frames still point into its
    // blocks.
    if (manager_.poolGrowthPending_ && manager_.frames_.size() == 0) {
        if (manager_.rebuildPool())
            engineLog(2, "%s yuv realloced \n", kTag);
    }
    for (;;) {
        // A frame dropped on the last round is out of hand.
        inHand_.store(false, std::memory_order_release);
        // A paused player shows nothing new, except the first picture after a
        // flush: a seek while paused shows where it landed.
        if (player_.paused() && !manager_.firstFrame_)
            return false;
        // A pts gap of this size or more counts as a jump in the stream, not as a time to wait.
        int64_t maxDelay = player_.rtsp() ? 100 : 500;
        if (player_.playMode() & kPlayModePacing)
            maxDelay = 20000;
        if (!manager_.frames_.pop(frame, kPaceStepMs))
            return false;
        inHand_.store(true, std::memory_order_release);
        engineLog(0, "%s video frame pts = %lld left= %d \n", kTag, static_cast<long long>(frame.frame.pts),
                  static_cast<int>(manager_.frames_.size()));
        const int64_t takenAt = wallClockMs();
        const bool audioSync = manager_.hasAudioSync();

        int64_t delay = 0;
        bool dropped = false;
        for (;;) {
            if (manager_.exiting_) {
                manager_.frames_.release(frame);
                inHand_.store(false, std::memory_order_release);
                return false;
            }
            // Worked out anew each round, because the steps below change it and the playback rate
            // may change meanwhile.
            delay = lastShownPts_ ? frame.frame.pts - lastShownPts_ : 0;
            const float rate = manager_.playbackRate();
            if (!audioSync && rate != 1.0f) {
                delay = static_cast<int64_t>(static_cast<float>(delay) / rate);
                // A drop leaves lastShownPts_ alone, so the gap grows for the next frame. At rate
                // 2 with 33 ms frames, the first gap gives 16 and is dropped, the next gives 66 /
                // 2 = 33 and stays. The last waiting frame is kept.
                if (rate > 1.0f && delay <= 25 && manager_.frames_.size() > 0) {
                    engineLog(1, "%s drop2 video frame pts = %lld size = %d \n", kTag,
                              static_cast<long long>(frame.frame.pts), frame.frame.lineSizes[0]);
                    manager_.frames_.release(frame);
                    dropped = true;
                    break;
                }
            }
            // After a jump the old pts is no use as a reference. If the frame is still not due
            // this round, the next round starts with a delay of 0.
            if (delay >= maxDelay) {
                engineLog(1, "%s clear last video pts \n", kTag);
                lastShownPts_ = 0;
                delay = maxDelay;
            }
            const int64_t audioClock = player_.audioClockMs();
            if (audioSync) {
                const int64_t diff = lastShownPts_ - audioClock;
                // Small differences from the audio are left alone. With a delay of 40 the window
                // is 40: a last frame 60 ms behind the audio cuts the delay to 0, one 60 ms ahead
                // doubles it to 80. Delays over 100 grow by the difference instead.
                const int64_t window = std::clamp<int64_t>(delay, 10, 100);
                if (window < maxDelay) {
                    if (diff <= -window)
                        delay = std::max<int64_t>(0, delay + diff);
                    else if (diff >= window)
                        delay = delay <= 100 ? 2 * delay : delay + diff;
                }
            }
            bool showNow = false;
            // The frame is over a second ahead of the audio and all waiting packets are older than
            // it, so the stream's times went back. Waiting for the audio to reach this pts would
            // freeze the picture.
            if (player_.liveKind() && frame.frame.pts > audioClock + 1000) {
                int64_t oldest = 0, newest = 0;
                if (manager_.packets_.ptsRange(oldest, newest) && newest < frame.frame.pts) {
                    engineLog(1, "%s video pts >> audio pts \n", kTag);
                    showNow = true;
                }
            }
            const int64_t clock = audioSync ? audioClock : wallClockMs();
            const int64_t reference = audioSync ? lastShownPts_ : lastShownWallMs_;
            // A frame may go out 10 ms early: without audio, last shown at 1000 and a delay of 40,
            // it is due from 1030.
            if (clock >= reference + delay - 10 || manager_.firstFrame_ || manager_.displayNow_ || showNow)
                break;
            if (wallClockMs() - takenAt >= kPushBackAfterMs) {
                engineLog(0, "%s push frame back start \n", kTag);
                // Goes back to the front to keep the order. The caller gets the held frame
                // meanwhile and a later fetch takes this one again.
                manager_.frames_.pushFront(frame);
                engineLog(0, "%s push frame back end \n", kTag);
                inHand_.store(false, std::memory_order_release);
                return false;
            }
            sleepMs(kPaceStepMs);
        }
        if (dropped)
            continue;
        if (showOrDrop(frame, audioSync, delay))
            return true;
    }
}

bool DisplayPacer::showOrDrop(QueuedFrame& frame, bool audioSync, int64_t delay)
{
    const int64_t pts = frame.frame.pts;
    // Set before the drop test, so a frame dropped for lagging behind the audio still becomes the
    // reference for the next delay.
    lastShownPts_ = pts;
    const int64_t audioClock = player_.audioClockMs();
    bool drop = false;
    if (audioSync) {
        // With the audio at 5000, pts 4670 is still shown and 4669 is dropped, unless it is the
        // first frame or no other is waiting.
        drop = !(pts + 330 >= audioClock || manager_.frames_.size() == 0 || manager_.firstFrame_);
        if (drop)
            engineLog(1, "%s drop video frame pts = %lld size = %d \n", kTag, static_cast<long long>(pts),
                      frame.frame.lineSizes[0]);
    } else if (player_.playMode() & kPlayModeLateDrop) {
        int64_t newest = 0;
        // The allowed backlog grows with the speed: a limit of 500 becomes 1000 at rate 2. Slow
        // playback does not shrink it.
        const float rate = std::max(manager_.playbackRate(), 1.0f);
        const auto lateDrop = static_cast<float>(player_.settings().lateDropTime);
        if (manager_.frames_.newestPts(newest) && static_cast<float>(newest - pts) > rate * lateDrop) {
            drop = true;
            lastShownPts_ = 0;
            engineLog(1, "%s drop2 video frame pts = %lld size = %d \n", kTag, static_cast<long long>(pts),
                      frame.frame.lineSizes[0]);
        }
    }
    if (drop) {
        // Must run before the release, while the frame's data is still its own.
        manager_.metadata_.holdSei(frame.frame, false, manager_.codecId());
        manager_.frames_.release(frame);
        return false;
    }

    lastShownPts_ = pts;
    lastDelay_ = delay;
    // Advances by the planned delay rather than to the present, so small polling delays do not add
    // up. If plan and clock are over 100 ms apart, it restarts from now.
    lastShownWallMs_ += delay;
    const int64_t now = wallClockMs();
    if (lastShownWallMs_ > now + 100 || lastShownWallMs_ < now - 100)
        lastShownWallMs_ = now;
    engineLog(0, "%s AV SYNC A-V = %lld  A = %lld V = %lld has_audio = %d duration = %d handle = %ld \n", kTag,
              static_cast<long long>(audioClock - pts), static_cast<long long>(audioClock), static_cast<long long>(pts),
              audioSync ? 1 : 0, static_cast<int>(delay), 0L);
    if (manager_.firstFrame_) {
        manager_.firstFrame_ = false;
    } else if (audioSync && syncLevelFor(pts)) {
        // Clears the frames still waiting; the current one is shown all the same.
        manager_.frames_.clear();
    }
    {
        std::lock_guard lock(streamTimeMutex_);
        // A frame without a stamp keeps the earlier one, and only currentTime_ moves on.
        if (frame.frame.privateTime[0]) {
            streamTime_ = frame.frame.privateTime[0];
            streamFrameTime_ = pts;
            engineLog(0, "%s stream time = %lld,last key time = %lld,current video time = %lld \n", kTag,
                      static_cast<long long>(streamTime_), static_cast<long long>(streamFrameTime_),
                      static_cast<long long>(pts));
        }
        currentTime_ = pts;
    }
    manager_.metadata_.holdSei(frame.frame, true, manager_.codecId());
    return true;
}

bool DisplayPacer::syncLevelFor(int64_t framePts)
{
    if (lastShownPts_ == 0)
        return false;
    // The difference is positive when the picture lags behind the audio. The decoder is told only
    // when the level changes, and applies it with a later packet.
    const SyncDecision decision = decideSyncLevel(player_.audioClockMs() - framePts, syncLevel_);
    if (decision.log) {
        engineLog(1, "%s %s\n", kTag, decision.log);
        engineLog(1, "[VideoManager] Velplayer A-V sync level =%d,m_iDropType=%d", decision.level, syncLevel_);
    }
    if (decision.level != syncLevel_) {
        syncLevel_ = decision.level;
        manager_.decoder_.setWantedLevel(decision.level);
    }
    return decision.flushFrames;
}

}  // namespace vel
