/*
 * Runs recordings through the states idle, recording, stopping and idle again. Callers queue
 * decoded frames, and a video and an audio thread take them out, time them from a shared base and
 * feed one output. After stop the audio thread drains its side first and raises audioFinished_;
 * only then does the video thread finish the file, go idle and send the stopped message. The
 * threads outlive a recording and serve the next one. close ends them, and start refuses once it
 * has run.
 */
#include "recorder/vel_recorder.h"

#include "foundation/engine_log.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/mathematics.h>
}

namespace vel {
namespace {

constexpr const char* kTag = "VelRecorder";
constexpr size_t kVideoQueueLimit = 15;
constexpr size_t kAudioQueueLimit = 100;
// How long an idle encoder thread waits before it looks at the state again.
constexpr std::chrono::milliseconds kIdleWait{30};

}  // namespace

VelRecorder::VelRecorder(MessageCallback onMessage)
    : onMessage_(std::move(onMessage)), audioQueue_(kAudioQueueLimit), videoQueue_(kVideoQueueLimit)
{
}

VelRecorder::~VelRecorder()
{
    close();
}

int32_t VelRecorder::init(const char* path, const char* format, const RecorderParams* params,
                          const VelMediaInfo& mediaInfo)
{
    if (!path || !format) {
        engineLog(3, "%s init without a path or a format \n", kTag);
        return 0;
    }
    std::lock_guard lock(controlMutex_);
    // Only pending_ changes, so a recording in progress keeps its own settings until the next
    // start.
    pending_ = makeRecorderSettings(path, format, params, mediaInfo);
    engineLog(2, "%s init %s %dx%d fps %d channels %d rate %d \n", kTag, pending_.format.c_str(), pending_.width,
              pending_.height, pending_.effectiveFrameRate(), pending_.channels, pending_.sampleRate);
    return 0;
}

bool VelRecorder::recordsAudio() const
{
    std::lock_guard lock(controlMutex_);
    return !pending_.gif();
}

int32_t VelRecorder::start()
{
    std::lock_guard lock(controlMutex_);
    if (state() != kIdle || stopFlag_.load(std::memory_order_acquire)) {
        engineLog(4, "%s state is not closed \n", kTag);
        return -1;
    }
    recordingNumber_.fetch_add(1, std::memory_order_acq_rel);
    active_ = pending_;
    // 4:2:0 pictures have even sizes.
    if (!active_.gif()) {
        // Clearing the lowest bit rounds down: 1081 becomes 1080.
        active_.width &= ~1;
        active_.height &= ~1;
    }
    videoQueue_.clear();
    audioQueue_.clear();
    basePts_.store(-1, std::memory_order_release);
    lastVideoPts_ = -1;
    scaler_.reset();
    gifPacer_.reset();
    if (active_.gif())
        gifPacer_.emplace(active_.effectiveFrameRate(), active_.minFrameIntervalMs);

    if (!output_.open(active_) ||
        (output_.audioEncoder() && !audioStaging_.configure(*output_.audioEncoder()))) {
        output_.close();
        engineLog(4, "%s create muxer failed \n", kTag);
        return -1;
    }
    // Owned by this recorder, joined by close.
    if (!videoThread_.joinable())
        videoThread_ = std::thread([this] { videoLoop(); });
    if (output_.audioEncoder() && !audioThread_.joinable())
        audioThread_ = std::thread([this] { audioLoop(); });
    // Without audio the flag is set from the start, or the video thread would wait for a drain
    // that never comes.
    audioFinished_.store(output_.audioEncoder() == nullptr, std::memory_order_release);
    // Set after the output, staging and pacer are ready, because the video thread encodes as soon
    // as it sees this state with a frame in hand.
    state_.store(kRecording, std::memory_order_release);
    engineLog(2, "%s start %s \n", kTag, active_.format.c_str());
    return 0;
}

int32_t VelRecorder::stop()
{
    std::lock_guard lock(controlMutex_);
    engineLog(2, "VelRecorder::stop()");
    int32_t expected = kRecording;
    // Only a running recording moves to stopping; in other states the call does nothing. It
    // returns before the file is complete, which the stopped message reports later.
    if (state_.compare_exchange_strong(expected, kStopping, std::memory_order_acq_rel))
        wakeThreads();
    return 0;
}

void VelRecorder::close()
{
    // Keeps two callers from joining the same threads at once.
    std::lock_guard closing(closeMutex_);
    engineLog(2, "VelRecorder::close() begin");
    {
        // From here on start makes no threads.
        std::lock_guard lock(controlMutex_);
        stopFlag_.store(true, std::memory_order_release);
    }
    // Not under the control lock: the video thread's -500 may reach a host
    // that calls back into the recorder.
    wakeThreads();
    if (videoThread_.joinable())
        videoThread_.join();
    if (audioThread_.joinable())
        audioThread_.join();
    std::lock_guard lock(controlMutex_);
    // Both threads have ended by now, so the encoders can be drained from here. A recording cut
    // short this way sends no stopped message.
    if (state() != kIdle) {
        // The file stays readable with what was encoded; the queued frames go.
        output_.finish();
        state_.store(kIdle, std::memory_order_release);
    }
    output_.close();
    audioStaging_.reset();
    scaler_.reset();
    videoQueue_.clear();
    audioQueue_.clear();
    engineLog(2, "VelRecorder::close() end");
}

bool VelRecorder::sameRecording(uint64_t number) const
{
    // A start counts before it clears the audio-finished flag, so a thread
    // that found the flag clear sees the new count here.
    return recordingNumber_.load(std::memory_order_acquire) == number;
}

void VelRecorder::wakeThreads()
{
    videoQueue_.wake();
    audioQueue_.wake();
}

void VelRecorder::queueVideoFrame(const AVFrame* frame)
{
    if (frame && recording())
        videoQueue_.push(*frame);
}

void VelRecorder::queueAudioFrame(const AVFrame* frame)
{
    if (frame && recording())
        audioQueue_.push(*frame);
}

// Turns a source time into time since the recording's first frame. Whichever thread comes first
// sets the base; the other's exchange fails and loads that base instead. If video sets 5000, audio
// at 4980 is dropped and audio at 5040 becomes 40.
std::optional<int64_t> VelRecorder::sinceStart(int64_t ptsMs)
{
    if (ptsMs == AV_NOPTS_VALUE)
        return std::nullopt;
    int64_t base = -1;
    if (basePts_.compare_exchange_strong(base, ptsMs, std::memory_order_acq_rel))
        base = ptsMs;
    if (ptsMs < base)
        return std::nullopt;
    return ptsMs - base;
}

void VelRecorder::videoLoop()
{
    while (!stopFlag_.load(std::memory_order_acquire)) {
        // Read before the queue: an empty queue then means that every frame
        // queued before the stop has been taken.
        const uint64_t recording = recordingNumber_.load(std::memory_order_acquire);
        const int32_t before = state();
        FramePtr frame = videoQueue_.waitPop(kIdleWait);
        if (stopFlag_.load(std::memory_order_acquire))
            break;
        if (frame) {
            // A frame that came in while the last recording was finishing is let go.
            const int32_t current = state();
            if (current == kRecording || current == kStopping)
                encodeVideoFrame(*frame);
        } else if (before == kStopping && sameRecording(recording)) {
            // Until the audio side is done the loop simply goes round again, woken by the audio
            // thread or by the idle wait running out.
            if (audioFinished_.load(std::memory_order_acquire))
                finishRecording();
            else
                engineLog(1, "VelRecorder::videoThread() m_audioFinish %d", 0);
        }
    }
}

void VelRecorder::audioLoop()
{
    while (!stopFlag_.load(std::memory_order_acquire)) {
        // Read before the queue, as in the video thread.
        const uint64_t recording = recordingNumber_.load(std::memory_order_acquire);
        const int32_t before = state();
        FramePtr frame = audioQueue_.waitPop(kIdleWait);
        if (stopFlag_.load(std::memory_order_acquire))
            break;
        // No recording takes audio now.
        if (audioFinished_.load(std::memory_order_acquire))
            continue;
        if (frame) {
            encodeAudioFrame(*frame);
        } else if (before == kStopping && sameRecording(recording)) {
            finishAudio();
            engineLog(1, "VelRecorder::audioThread() m_audioFinish = 1");
            // Set after the last audio packet is written, because it allows the video thread to
            // drain the audio encoder and close the output.
            audioFinished_.store(true, std::memory_order_release);
            // Saves the video thread the rest of its idle wait.
            videoQueue_.wake();
        }
    }
}

void VelRecorder::encodeVideoFrame(AVFrame& frame)
{
    const std::optional<int64_t> sinceStartMs = sinceStart(frame.pts);
    if (!sinceStartMs) {
        engineLog(1, "%s video frame before the recording's start \n", kTag);
        return;
    }
    AVCodecContext* encoder = output_.videoEncoder();
    int64_t pts = 0;
    if (gifPacer_) {
        // The pacer's count is already in frame periods, the encoder's time base, so it needs no
        // rescaling.
        const std::optional<int64_t> tick = gifPacer_->place(*sinceStartMs);
        if (!tick) {
            engineLog(1, "%s can not encode video frame \n", kTag);
            return;
        }
        pts = *tick;
        engineLog(1, "%s gif video frame pts = %lld \n", kTag, static_cast<long long>(pts));
    } else {
        // At 25 fps a picture at 40 ms and one at 55 ms both round to pts 1, so the second is
        // dropped.
        pts = av_rescale_q(*sinceStartMs, AVRational{1, 1000}, encoder->time_base);
        // Two pictures in one frame period: the encoder needs rising times.
        if (pts <= lastVideoPts_) {
            engineLog(1, "%s video frame pts %lld repeats a frame period \n", kTag, static_cast<long long>(pts));
            return;
        }
    }
    AVFrame* picture = scaler_.fit(&frame, encoder->width, encoder->height, encoder->pix_fmt);
    if (!picture) {
        engineLog(3, "%s can not encode video frame \n", kTag);
        return;
    }
    // Writing to the picture is fine even when it is the source itself, as the queue holds private
    // copies.
    picture->pts = pts;
    // The encoder chooses its own key frames.
    picture->key_frame = 0;
    picture->pict_type = AV_PICTURE_TYPE_NONE;
    // A refused picture does not use up its period, so the next one may still take it.
    if (output_.encodeVideo(picture))
        lastVideoPts_ = pts;
}

void VelRecorder::encodeAudioFrame(const AVFrame& frame)
{
    const std::optional<int64_t> sinceStartMs = sinceStart(frame.pts);
    if (!sinceStartMs) {
        engineLog(1, "%s audio frame before the recording's start \n", kTag);
        return;
    }
    if (!audioStaging_.push(frame, *sinceStartMs))
        return;
    // Source and encoder frames differ in length, so one push may give no frame or several: 4096
    // samples make four frames of 1024.
    while (FramePtr staged = audioStaging_.pull(false)) {
        if (!output_.encodeAudio(staged.get()))
            engineLog(3, "%s can not encode audio frame2 \n", kTag);
    }
}

void VelRecorder::finishAudio()
{
    while (FramePtr staged = audioStaging_.pull(true)) {
        if (!output_.encodeAudio(staged.get()))
            engineLog(3, "%s can not encode audio frame2 \n", kTag);
    }
    // Frees the FIFO and resampler; the next start configures the staging again.
    audioStaging_.reset();
}

void VelRecorder::finishRecording()
{
    // The trailer has to be written before close frees the muxer.
    output_.finish();
    output_.close();
    scaler_.reset();
    basePts_.store(-1, std::memory_order_release);
    engineLog(2, "VelRecorder::clean() end");
    // Once the state is idle, a start on another thread may reuse the output, scaler and base at
    // once, so they are cleaned up before this.
    state_.store(kIdle, std::memory_order_release);
    // Called on the video thread with no lock held and the state already idle, so the handler may
    // start the next recording. It must not call close, which would join the thread it runs on.
    if (onMessage_)
        onMessage_(kStoppedMessage, 0, 0);
}

}  // namespace vel
