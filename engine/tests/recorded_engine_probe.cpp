// The probe's bookkeeping.
#include "recorded_engine_probe.h"

#include "foundation/engine_log.h"

#include <algorithm>

namespace vel::test {
namespace {

// Collects what an engine handle reports through its callback, so that a test thread can wait for
// it and read it back. onEvent stores each event and its payload under the probe's mutex and wakes
// waitFor, on which the other event waits are built; the getters return copies taken under the
// same mutex. Log lines and events that arrive without a user go into process-wide lists with
// their own mutexes, shared by all probes. A probe is opened once, read through the stream handles
// its events announced, then closed, at the latest by its destructor.
std::mutex gLogMutex;
std::condition_variable gLogChanged;
std::vector<std::string> gLog;
std::mutex gOrphanMutex;
std::vector<int> gOrphanEvents;

void collectLog(int32_t, const char* text, int64_t)
{
    std::lock_guard lock(gLogMutex);
    gLog.emplace_back(text);
    gLogChanged.notify_all();
}

constexpr auto kPatience = std::chrono::seconds(90);

}  // namespace

// The log callback is process-wide and stays installed when the probe is gone; lines from earlier
// probes remain until clearLog.
RecordedEngineProbe::RecordedEngineProbe()
{
    vel::setLogCallback(&collectLog);
    vel::setLogEnabled(true, 1);
}

// Closes first, which does nothing if the test already did, and then gives back the announced
// stream handles. reader_ is set in the same event as a stream, so it is there whenever a stream
// is.
RecordedEngineProbe::~RecordedEngineProbe()
{
    close();
    for (HlsHandle* stream : streams_) {
        if (stream)
            reader_->release(stream);
    }
}

// Also false when hls_setting returns null. In that case handle_ is already set, so close still
// has a handle to shut down.
bool RecordedEngineProbe::open(const std::string& url, const EngineSettings& settings, int64_t startMs, bool accurate)
{
    handle_ = hls_open(url.c_str(), &RecordedEngineProbe::onEvent, this, startMs, accurate ? 1 : 0, "sid", nullptr,
                       nullptr);
    if (!handle_)
        return false;
    return hls_setting(handle_, 0, settings.bufferingFirstMs, settings.bufferingMaxMs, nullptr, settings.readLimitMs,
                       0, settings.reopenTimeoutMs, 1, 0, settings.sharedStreamId, settings.sharedMaster,
                       settings.sharedSource) != nullptr;
}

// Returns -1 without calling the engine when nothing was opened or a close was already made.
// handle_ keeps its value, so handle() still returns the pointer afterwards.
int RecordedEngineProbe::close()
{
    if (!handle_ || closed_)
        return -1;
    closed_ = true;
    return hls_close(handle_);
}

void RecordedEngineProbe::onEvent(void* user, int event, void* data)
{
    auto* self = static_cast<RecordedEngineProbe*>(user);
    if (!self) {
        // After hls_close the engine sends without a user.
        std::lock_guard lock(gOrphanMutex);
        gOrphanEvents.push_back(event);
        return;
    }
    // The event and its payload are stored under one lock, so a waiter that sees the event also
    // sees the stream, result or code that came with it.
    std::lock_guard lock(self->mutex_);
    self->events_.push_back(event);
    switch (event) {
    case hls::kEventStreamAdded: {
        const auto* info = static_cast<const hls::StreamInfo*>(data);
        self->streams_[info->kind == 1 ? 1 : 0] = info->stream;
        self->reader_ = info->reader;
        break;
    }
    case hls::kEventSeekDone:
        self->seekResults_.push_back(*static_cast<const int64_t*>(data));
        break;
    case hls::kEventBuffering:
        self->buffering_.push_back(*static_cast<const BufferingInfo*>(data));
        break;
    case hls::kEventOpenFailed:
    case hls::kEventProbeFailed:
        self->code_ = *static_cast<const int32_t*>(data);
        break;
    case hls::kEventMediaInfo:
        self->info_ = *static_cast<const VelMediaInfo*>(data);
        break;
    case hls::kEventAccurateSeek: {
        const auto* progress = static_cast<const hls::AccurateSeekProgress*>(data);
        // A progress report without a packet is kept with a pts of -1.
        self->accurate_.emplace_back(progress->kind, progress->packet ? progress->packet->pts : -1);
        break;
    }
    default:
        break;
    }
    self->changed_.notify_all();
}

// pred runs with mutex_ held, so it must read the members directly: calling count(), events() or
// another getter that takes the mutex would lock it twice.
bool RecordedEngineProbe::waitFor(const std::function<bool()>& pred)
{
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, kPatience, pred);
}

// Counts from the probe's first event, not from this call: to wait for a second seek, ask for
// count 2, since 1 is met by the earlier one.
bool RecordedEngineProbe::waitForEvent(int event, int count)
{
    return waitFor([&] { return std::count(events_.begin(), events_.end(), event) >= count; });
}

bool RecordedEngineProbe::waitForBufferingRecord(const std::function<bool(const BufferingInfo&)>& pred)
{
    return waitFor([&] { return std::any_of(buffering_.begin(), buffering_.end(), pred); });
}

int RecordedEngineProbe::count(int event)
{
    std::lock_guard lock(mutex_);
    return static_cast<int>(std::count(events_.begin(), events_.end(), event));
}

std::vector<int> RecordedEngineProbe::events()
{
    std::lock_guard lock(mutex_);
    return events_;
}

std::vector<BufferingInfo> RecordedEngineProbe::bufferingRecords()
{
    std::lock_guard lock(mutex_);
    return buffering_;
}

std::vector<int64_t> RecordedEngineProbe::seekResults()
{
    std::lock_guard lock(mutex_);
    return seekResults_;
}

std::vector<std::pair<int32_t, int64_t>> RecordedEngineProbe::accurateSeekProgress()
{
    std::lock_guard lock(mutex_);
    return accurate_;
}

int32_t RecordedEngineProbe::lastCode()
{
    std::lock_guard lock(mutex_);
    return code_;
}

VelMediaInfo RecordedEngineProbe::mediaInfo()
{
    std::lock_guard lock(mutex_);
    return info_;
}

HlsHandle* RecordedEngineProbe::stream(int kind)
{
    std::lock_guard lock(mutex_);
    return streams_[kind == 1 ? 1 : 0];
}

int RecordedEngineProbe::read(int kind, std::vector<ReadPacket>& out)
{
    HlsHandle* handle = stream(kind);
    if (!handle)
        return 0;
    // An empty circular list is a head linked to itself; the loop below ends when the head is its
    // own neighbour again.
    MediaBuffer list{};
    list.next = list.prev = &list;
    const hls::StreamReaderOps* reader;
    {
        // The lock covers only the fetch of the pointer. Holding it across the read would block
        // onEvent, and with it the engine's events, for as long as the read waits.
        std::lock_guard lock(mutex_);
        reader = reader_;
    }
    const int result = reader->read(handle, 1000, &list);
    while (list.next != &list) {
        MediaBuffer* buffer = list.next;
        // The buffer is unlinked before it is freed, since its next pointer cannot be read
        // afterwards.
        list.next = buffer->next;
        buffer->next->prev = &list;
        const MediaPacket* packet = hls::packetOf(buffer);
        // Accepts both Annex B start codes: 00 00 01 in the first three bytes, or 00 00 00 01 in
        // all four. A packet under four bytes counts as having none.
        const bool startCode = packet->size >= 4 && packet->payload[0] == 0 && packet->payload[1] == 0 &&
                               (packet->payload[2] == 1 || (packet->payload[2] == 0 && packet->payload[3] == 1));
        out.push_back({packet->kind, packet->key, packet->sequence, packet->pts, packet->dts, startCode});
        buffer->ops->free(buffer);
    }
    return result;
}

int RecordedEngineProbe::logLines(const std::string& text)
{
    std::lock_guard lock(gLogMutex);
    return static_cast<int>(
        std::count_if(gLog.begin(), gLog.end(), [&](const std::string& line) { return line.find(text) != line.npos; }));
}

bool RecordedEngineProbe::waitForLog(const std::string& text, int count)
{
    std::unique_lock lock(gLogMutex);
    // The count is made here rather than through logLines, which would lock gLogMutex a second
    // time. Lines logged before the call count too, back to the last clearLog.
    return gLogChanged.wait_for(lock, kPatience, [&] {
        return std::count_if(gLog.begin(), gLog.end(),
                             [&](const std::string& line) { return line.find(text) != line.npos; }) >= count;
    });
}

// Swapping empties the shared list, so each call returns only what came since the previous one.
std::vector<int> RecordedEngineProbe::takeEventsAfterClose()
{
    std::lock_guard lock(gOrphanMutex);
    std::vector<int> events;
    events.swap(gOrphanEvents);
    return events;
}

std::string RecordedEngineProbe::logText()
{
    std::lock_guard lock(gLogMutex);
    std::string text;
    for (const auto& line : gLog)
        text += line;
    return text;
}

void RecordedEngineProbe::clearLog()
{
    std::lock_guard lock(gLogMutex);
    gLog.clear();
}

}  // namespace vel::test
