// A shared source: the master opens and probes, one reading thread fills the sinks' queues.
#include "shared/shared_source.h"

#include "foundation/engine_log.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace vel {
namespace {

// Demultiplexes one input for several sinks: open() and then probe() prepare it, and probe()
// copies the stream layout and starts the reading thread. From then on readingLoop() uses the
// input, reading without mutex_, choosing a queue through route(), while sinks drain their queues
// with take(). A seek is only a request, which the loop carries out between reads while waitSeek()
// watches its flags. Waits share the condition changed_, so changes to sinks, room, seek or stop
// state notify it. The thread has to be joined before the input is closed.
constexpr const char* kTag = "SharedSource";
constexpr auto kRetryStep = std::chrono::milliseconds(20);

// Builds an independent copy of one stream. On failure the new stream may stay in `to`, half
// filled, so the caller has to treat the whole context as failed.
bool copyStream(const AVStream* from, AVFormatContext* to)
{
    AVStream* stream = avformat_new_stream(to, nullptr);
    if (!stream || avcodec_parameters_copy(stream->codecpar, from->codecpar) < 0)
        return false;
    stream->time_base = from->time_base;
    stream->r_frame_rate = from->r_frame_rate;
    stream->avg_frame_rate = from->avg_frame_rate;
    stream->sample_aspect_ratio = from->sample_aspect_ratio;
    stream->start_time = from->start_time;
    stream->duration = from->duration;
    stream->disposition = from->disposition;
    if (av_dict_copy(&stream->metadata, from->metadata, 0) < 0)
        return false;
    for (int i = 0; i < from->nb_side_data; ++i) {
        const AVPacketSideData& side = from->side_data[i];
        uint8_t* data = av_stream_new_side_data(stream, side.type, side.size);
        if (!data)
            return false;
        // The new side data belongs to the copied stream, so its bytes are duplicated and outlive
        // the source stream.
        std::memcpy(data, side.data, side.size);
    }
    return true;
}

void copyTimes(const AVFormatContext* from, AVFormatContext* to)
{
    to->duration = from->duration;
    to->start_time = from->start_time;
    to->start_time_realtime = from->start_time_realtime;
}

}  // namespace

SharedSource::SharedSource(std::string url) : url_(std::move(url))
{
    engineLog(2, "%s create shared source for %s \n", kTag, ffx::addressForLog(url_.c_str()).c_str());
}

SharedSource::~SharedSource()
{
    // Joins the reading thread first, because it uses the queues and the input released below.
    stop();
    {
        std::lock_guard lock(mutex_);
        for (auto& queue : queues_)
            queue.reset();
        sinks_.clear();
    }
    closeInput();
    av_dict_free(&options_);
    engineLog(2, "%s close shared source for %s \n", kTag, ffx::addressForLog(url_.c_str()).c_str());
}

int SharedSource::addSink(const void* sink, int32_t streamId)
{
    if (streamId < 0 || streamId >= kStreamIds) {
        engineLog(4, "%s add sink failed,as streamid is %d \n", kTag, streamId);
        return -1;
    }
    std::lock_guard lock(mutex_);
    if (sinks_.count(streamId) != 0) {
        engineLog(4, "%s add sink failed,as streamid %d is attached already \n", kTag, streamId);
        return -1;
    }
    sinks_[streamId] = sink;
    queues_[streamId] = std::make_shared<SharedPacketQueue>();
    engineLog(2, "%s add sink for streamid %d \n", kTag, streamId);
    // The reading loop may be asleep waiting for a second stream id.
    changed_.notify_all();
    return 0;
}

// One sink may hold several stream ids, so the whole map is walked.
void SharedSource::removeSink(const void* sink)
{
    std::lock_guard lock(mutex_);
    for (auto it = sinks_.begin(); it != sinks_.end();) {
        if (it->second != sink) {
            ++it;
            continue;
        }
        // The reading loop may hold its own reference to this queue while it waits for room, so
        // the packets are freed here rather than with the last reference.
        queues_[it->first]->flush();
        queues_[it->first].reset();
        engineLog(2, "%s remove sink for streamid %d \n", kTag, it->first);
        it = sinks_.erase(it);
    }
    // Wakes a loop waiting for room in a queue that has just gone.
    changed_.notify_all();
}

bool SharedSource::hasSink(const void* sink) const
{
    std::lock_guard lock(mutex_);
    return std::any_of(sinks_.begin(), sinks_.end(), [sink](const auto& entry) { return entry.second == sink; });
}

size_t SharedSource::sinkCount() const
{
    std::lock_guard lock(mutex_);
    return sinks_.size();
}

void SharedSource::setOption(const char* name, const char* value)
{
    std::lock_guard lock(mutex_);
    av_dict_set(&options_, name, value, 0);
}

// FFmpeg calls this during blocking I/O, and 1 aborts the operation. It takes no lock, so a stop
// or seek request gets through while a read is blocked.
int SharedSource::interrupt(void* opaque)
{
    auto* self = static_cast<SharedSource*>(opaque);
    if (self->stop_.load(std::memory_order_acquire) || self->seekPending_.load(std::memory_order_acquire) ||
        self->extras_.unrecoverable())
        return 1;
    return self->opener_.callback && self->opener_.callback(self->opener_.opaque) ? 1 : 0;
}

int SharedSource::open(int32_t masterStreamId, const AVDictionary* masterOptions, const AVIOInterruptCB& opener,
                       uint32_t attemptMs)
{
    // Joins the reading thread before closeInput() frees the context it reads from.
    stopReading(false);
    closeInput();
    AVDictionary* options = nullptr;
    av_dict_copy(&options, masterOptions, 0);
    {
        std::lock_guard lock(mutex_);
        masterStreamId_ = masterStreamId;
        lastReadError_ = 0;
        // Copied second, so on an equal name the source's own option replaces the master's.
        av_dict_copy(&options, options_, 0);
    }
    input_ = avformat_alloc_context();
    if (!input_) {
        av_dict_free(&options);
        return AVERROR(ENOMEM);
    }
    input_->interrupt_callback = {&SharedSource::interrupt, this};
    extras_.takeOptions(&options);
    extras_.attach(input_);
    extras_.attemptLasts(attemptMs);
    engineLog(2, "%s open shared input %s \n", kTag, ffx::addressForLog(url_.c_str()).c_str());
    opener_ = opener;
    // On failure avformat_open_input frees the context and sets input_ to null, which makes a
    // later probe() return -1.
    const int result = avformat_open_input(&input_, url_.c_str(), nullptr, &options);
    opener_ = {nullptr, nullptr};
    av_dict_free(&options);
    extras_.attemptOver();
    if (result >= 0) {
        std::lock_guard lock(mutex_);
        ++stats_.opens;
    }
    return result;
}

int SharedSource::probe(const AVIOInterruptCB& opener)
{
    if (!input_)
        return -1;
    opener_ = opener;
    const int result = avformat_find_stream_info(input_, nullptr);
    opener_ = {nullptr, nullptr};
    if (result < 0)
        return result;
    AVFormatContext* layout = avformat_alloc_context();
    bool copied = layout != nullptr;
    // Stream order is kept, so an index into layout_ is also the index in the input.
    for (unsigned i = 0; copied && i < input_->nb_streams; ++i)
        copied = copyStream(input_->streams[i], layout);
    if (!copied) {
        avformat_free_context(layout);
        return AVERROR(ENOMEM);
    }
    copyTimes(input_, layout);
    const int audio = av_find_best_stream(input_, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    {
        std::lock_guard lock(mutex_);
        layout_ = layout;
        audioIndex_ = audio >= 0 ? audio : -1;
        opened_.store(true, std::memory_order_release);
    }
    engineLog(2, "%s probe success \n", kTag);
    // Comes last: once reading starts the input belongs to that thread, so the layout and audio
    // index have to be in place already.
    startReading();
    return result;
}

int SharedSource::copyStreams(AVFormatContext* into, int32_t streamId, bool master) const
{
    std::lock_guard lock(mutex_);
    if (!opened_.load(std::memory_order_acquire) || !layout_)
        return -1;
    for (unsigned i = 0; i < layout_->nb_streams; ++i) {
        const AVStream* stream = layout_->streams[i];
        const bool audio = master && static_cast<int>(i) == audioIndex_;
        // The stream id doubles as the index of the video stream. With audio at 0, a master with
        // id 2 gets streams 0 and 2, which become 0 and 1 in an empty `into`, while packets from
        // take() keep 0 and 2.
        const bool video = stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && static_cast<int>(i) == streamId;
        if ((audio || video) && !copyStream(stream, into))
            return -1;
    }
    copyTimes(layout_, into);
    return 0;
}

int SharedSource::take(int32_t streamId, AVPacket* out)
{
    if (streamId < 0 || streamId >= kStreamIds)
        return AVERROR(EAGAIN);
    std::lock_guard lock(mutex_);
    ++stats_.takes;
    // Queued packets come before the error, so a sink sees the end of the input only after
    // draining its queue.
    const std::shared_ptr<SharedPacketQueue>& queue = queues_[streamId];
    if (queue && queue->take(out)) {
        // The reading thread waits for room in this queue once it held more than kRoom.
        if (queue->size() == SharedPacketQueue::kRoom)
            changed_.notify_all();
        return 0;
    }
    return lastReadError_ < 0 ? lastReadError_ : AVERROR(EAGAIN);
}

void SharedSource::requestSeek(int64_t targetMs)
{
    std::lock_guard lock(mutex_);
    seekTargetMs_ = targetMs;
    // Forgets the end or failure at the old position, so that sinks asking meanwhile get
    // AVERROR(EAGAIN) instead.
    lastReadError_ = 0;
    seekPending_.store(true, std::memory_order_release);
    changed_.notify_all();
}

bool SharedSource::waitSeek(const std::function<bool()>& abandon)
{
    std::unique_lock lock(mutex_);
    // Both flags are needed: seek() clears the pending one before it starts and the running one
    // only after the queues are flushed.
    while (seekPending_.load(std::memory_order_acquire) || seekRunning_) {
        if (!readingActive_) {
            // With no thread to serve it, a request left pending would keep interrupt() answering
            // 1 and abort the next open.
            seekPending_.store(false, std::memory_order_release);
            return false;
        }
        if (abandon())
            return false;
        changed_.wait_for(lock, kRetryStep);
    }
    return true;
}

void SharedSource::stop()
{
    engineLog(2, "%s stop start \n", kTag);
    stopReading(true);
    engineLog(2, "%s stop finish \n", kTag);
}

SharedSource::Stats SharedSource::stats() const
{
    std::lock_guard lock(mutex_);
    Stats copy = stats_;
    copy.reading = readingActive_;
    return copy;
}

void SharedSource::startReading()
{
    std::lock_guard threadLock(threadMutex_);
    {
        std::lock_guard lock(mutex_);
        // A retired source keeps stop_ set, so a later probe() ends here without starting a
        // thread.
        if (readingActive_ || stop_.load(std::memory_order_acquire))
            return;
        readingActive_ = true;
    }
    // The reading thread belongs to the source; stopReading() joins it.
    if (!reader_.start(0, [this] { readingLoop(); })) {
        engineLog(4, "%s reading thread could not start \n", kTag);
        std::lock_guard lock(mutex_);
        // Taken back so that waitSeek() gives up instead of waiting for a thread that never ran.
        readingActive_ = false;
    }
}

void SharedSource::stopReading(bool retire)
{
    std::lock_guard threadLock(threadMutex_);
    {
        std::lock_guard lock(mutex_);
        if (retire)
            retired_ = true;
        // Set under mutex_, so the loop cannot check its condition, miss the change and then sleep
        // through the notification.
        stop_.store(true, std::memory_order_release);
        changed_.notify_all();
    }
    // Joined without mutex_, which the loop needs in order to finish.
    reader_.join();
    std::lock_guard lock(mutex_);
    // Falls back to false for a reopen, as interrupt() would otherwise abort the new open; after
    // retirement it stays true.
    stop_.store(retired_, std::memory_order_release);
}

// Holds mutex_ except while it sleeps or calls into the demuxer. Pending seeks are served at the
// top of a turn, before the sinks are counted, so they work with fewer than two attached.
void SharedSource::readingLoop()
{
    AVPacket* packet = av_packet_alloc();
    std::unique_lock lock(mutex_);
    const auto stopped = [this] { return stop_.load(std::memory_order_acquire); };
    const auto interrupted = [&] { return stopped() || seekPending_.load(std::memory_order_acquire); };
    while (packet && !stopped()) {
        ++stats_.passes;
        if (seekPending_.load(std::memory_order_acquire)) {
            seek(lock);
            continue;
        }
        // Counts attached stream ids, not distinct sinks. Reading pauses whenever fewer than two
        // are attached and resumes when another is added.
        if (sinks_.size() < 2) {
            ++stats_.waits;
            changed_.wait(lock, [&] { return interrupted() || sinks_.size() >= 2; });
            continue;
        }
        // The read can block for long; without the lock, sinks can go on taking packets and seek
        // or stop requests can arrive.
        lock.unlock();
        const int result = av_read_frame(input_, packet);
        lock.lock();
        if (result < 0) {
            // The failure may come from interrupt() itself, so it is not recorded as an error of
            // the input.
            if (interrupted())
                continue;
            // A segment refused for good may look like the end to the demuxer.
            lastReadError_ = extras_.unrecoverable() ? ffx::kUnrecoverableIoError : extras_.classify(input_, result);
            ++stats_.waits;
            // An ended or refused input stays so until a seek; other failures are retried.
            if (lastReadError_ == AVERROR_EOF || lastReadError_ == ffx::kUnrecoverableIoError)
                changed_.wait(lock, interrupted);
            else
                changed_.wait_for(lock, kRetryStep, interrupted);
            continue;
        }
        lastReadError_ = 0;
        extras_.mediaRead();
        ++stats_.packetsRead;
        const int32_t streamId = route(packet->stream_index);
        if (streamId < 0) {
            av_packet_unref(packet);
            continue;
        }
        engineLog(1, "%s put packet pts = %lld streamid = %d \n", kTag, static_cast<long long>(packet->pts),
                  streamId);
        // Its own reference keeps the queue alive if the sink is removed during the wait below,
        // and comparing it with the slot shows that removal or a replacement.
        const std::shared_ptr<SharedPacketQueue> queue = queues_[streamId];
        const bool room = queue->put(packet);
        stats_.largestQueue = std::max(stats_.largestQueue, queue->size());
        if (!room) {
            ++stats_.waits;
            ++stats_.roomWaits;
            // One slow sink holds up the others: with 101 packets queued for id 3, nothing is read
            // for id 4 either until take() brings that queue down to 100, or the sink goes, or a
            // seek or stop arrives.
            changed_.wait(lock, [&] {
                return interrupted() || queues_[streamId] != queue || queue->size() <= SharedPacketQueue::kRoom;
            });
        }
    }
    // Lets waitSeek() return false and a later startReading() start a new thread.
    readingActive_ = false;
    changed_.notify_all();
    lock.unlock();
    av_packet_free(&packet);
    engineLog(2, "%s process thread exit \n", kTag);
}

void SharedSource::seek(std::unique_lock<std::mutex>& lock)
{
    const int64_t target = seekTargetMs_;
    // Cleared before the seek, since interrupt() would otherwise abort the seek's own I/O. A
    // request arriving meanwhile sets it again, cuts this seek short and is served on the next
    // turn.
    seekPending_.store(false, std::memory_order_release);
    seekRunning_ = true;
    lock.unlock();
    int64_t start = 0;
    if (input_->start_time != AV_NOPTS_VALUE) {
        start = input_->start_time;
        engineLog(2, "%s shared fmt start time is valid  %lld \n", kTag, static_cast<long long>(start));
    }
    // Stream -1 means microseconds, hence the factor 1000: a start time of 1400000 and a target of
    // 5000 ms give 6400000. The backward flag prefers a keyframe at or before that point.
    const int result = av_seek_frame(input_, -1, start + target * 1000, AVSEEK_FLAG_BACKWARD);
    engineLog(2, "%s do_seek ret = %d\n", kTag, result);
    lock.lock();
    // Runs whatever the seek returned. This thread is the one that fills the queues, so all they
    // hold here was read before the seek.
    for (auto& queue : queues_) {
        if (queue)
            queue->flush();
    }
    seekRunning_ = false;
    changed_.notify_all();
}

int32_t SharedSource::route(int streamIndex)
{
    int32_t streamId = -1;
    // Audio goes to the master's queue instead of the one with its own index: with audio at 0 and
    // master id 2, packets of stream 0 land in queue 2. A sink attached under id 0 gets none of
    // them unless it is the master.
    if (streamIndex == audioIndex_) {
        streamId = masterStreamId_;
        if (streamId < 0 || streamId >= kStreamIds || !queues_[streamId]) {
            if (!warnedNoMasterQueue_)
                engineLog(4, "%s queue not ready \n", kTag);
            // Stays set, so the message is logged once in the life of the source.
            warnedNoMasterQueue_ = true;
            return -1;
        }
        return streamId;
    }
    if (streamIndex < 0 || streamIndex >= kStreamIds || !queues_[streamIndex])
        return -1;
    return streamIndex;
}

void SharedSource::closeInput()
{
    {
        // copyStreams() reads the layout under the same lock, so it finds either a complete one or
        // a source that is not opened.
        std::lock_guard lock(mutex_);
        opened_.store(false, std::memory_order_release);
        avformat_free_context(layout_);
        layout_ = nullptr;
        audioIndex_ = -1;
    }
    // Outside mutex_, which relies on the callers having joined the reading thread; a null input
    // is accepted.
    avformat_close_input(&input_);
}

}  // namespace vel
