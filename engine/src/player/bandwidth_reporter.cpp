// Bandwidth statistics of one player.
#include "player/bandwidth_reporter.h"

namespace vel {

// Packet paths add bytes and frame counts to the newest sample through count(), while the thread
// in run() calls report() about once a second to average the samples, open a fresh one and hand
// the averages to the host. One mutex guards the samples, the window and the callback. A null
// callback is stored but leaves a running thread going.
void BandwidthReporter::setCallback(uint32_t window, VelBandwidthCallback callback, int64_t ctx)
{
    {
        std::lock_guard lock(mutex_);
        callback_ = callback;
        ctx_ = ctx;
        window_ = window;
        if (samples_.empty())
            samples_.emplace_back();
    }
    // The reporting thread: started here, joined by stop() (the player's shutdown).
    if (callback && !isRunning())
        start();
}

void BandwidthReporter::count(bool video, int32_t bytes)
{
    std::lock_guard lock(mutex_);
    if (samples_.empty())
        samples_.emplace_back();
    Sample& newest = samples_.back();
    if (video) {
        newest.videoBytes += bytes;
        ++newest.videoFrames;
    } else {
        newest.audioBytes += bytes;
        ++newest.audioFrames;
    }
}

void BandwidthReporter::report()
{
    VelBandwidthCallback callback;
    int64_t ctx;
    Sample sum;
    {
        std::lock_guard lock(mutex_);
        averageAndRoll(sum);
        callback = callback_;
        ctx = ctx_;
    }
    // Called without the lock: the host may set a new callback from inside it.
    const CallbackGate::Pass pass(&gate_);
    if (callback && pass)
        callback(handle_, sum.videoBytes, sum.audioBytes, sum.videoFrames, sum.audioFrames, 0, 0, 0, 0, ctx);
}

// The caller holds mutex_ and passes a zeroed sum.
void BandwidthReporter::averageAndRoll(Sample& sum)
{
    for (const Sample& s : samples_) {
        sum.videoBytes += s.videoBytes;
        sum.audioBytes += s.audioBytes;
        sum.videoFrames += s.videoFrames;
        sum.audioFrames += s.audioFrames;
    }
    // Divides by the samples present, not by the window, so the first reports are not too low.
    // Samples of 1000, 2000 and 2001 bytes give 5001 / 3 = 1667.
    if (const auto n = static_cast<int64_t>(samples_.size()); n > 0) {
        sum.videoBytes /= n;
        sum.audioBytes /= n;
        sum.videoFrames /= n;
        sum.audioFrames /= n;
    }
    samples_.emplace_back();
    // A loop, since setCallback() may shrink the window by several: going from 5 to 2 drops four
    // of six samples.
    while (samples_.size() > window_)
        samples_.pop_front();
}

int BandwidthReporter::run()
{
    while (!stopRequested()) {
        // True means wake() set the event: the loop rechecks for a stop request without sending a
        // report.
        if (event_.wait(1000)) {
            event_.reset();
            continue;
        }
        report();
    }
    return 0;
}

}  // namespace vel
