// One input demultiplexed once for several recorded-stream engines (sinks):
// each sink gets the packets of its own stream id, the master also the audio.
#pragma once

#include "ffmpeg/ffmpeg_extras.h"
#include "port/os_thread.h"
#include "shared/shared_packet_queue.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace vel {

class SharedSource {
public:
    static constexpr int32_t kStreamIds = 10;

    // Counters of the reading thread, for statistics and tests.
    struct Stats {
        int64_t passes = 0;        // turns of the reading loop
        int64_t waits = 0;         // times it slept on the condition
        int64_t roomWaits = 0;     // of those, waits for room in a full queue
        int64_t packetsRead = 0;   // packets demultiplexed
        size_t largestQueue = 0;   // most packets one queue held
        int64_t takes = 0;         // sinks' reads, empty ones included
        int64_t opens = 0;         // inputs opened
        bool reading = false;      // the reading thread runs
    };

    explicit SharedSource(std::string url);
    // Stops reading, frees the queues and closes the input.
    ~SharedSource();
    SharedSource(const SharedSource&) = delete;
    SharedSource& operator=(const SharedSource&) = delete;

    const std::string& url() const { return url_; }

    // -1 (logged) for a stream id outside 0..9 or one another sink holds.
    int addSink(const void* sink, int32_t streamId);
    // Drops the sink's entries and queues.
    void removeSink(const void* sink);
    bool hasSink(const void* sink) const;
    size_t sinkCount() const;

    // An input option every later open of the source uses (decryption keys).
    void setOption(const char* name, const char* value);

    // The master's open: ends reading of an earlier input, closes it, remembers
    // the master's stream id and opens the URL with the master's input options and
    // the source's own over them. `opener` is asked as well while this call and
    // probe() block, so the master's abort and time-out reach them; what the open
    // reads may wait for data as long as the master's attempt lasts (`attemptMs`).
    int open(int32_t masterStreamId, const AVDictionary* masterOptions, const AVIOInterruptCB& opener,
             uint32_t attemptMs);
    // The master's probe; on success the source counts as opened and reading starts.
    int probe(const AVIOInterruptCB& opener);
    bool opened() const { return opened_.load(std::memory_order_acquire); }
    // Adds to `into` copies of the streams a sink plays (the master: the audio the
    // source forwards and the video of its stream id; others: their video) and the
    // input's duration and start times. -1 when the source is not opened or a copy fails.
    int copyStreams(AVFormatContext* into, int32_t streamId, bool master) const;

    // The oldest packet of the stream id's queue (its stream index is the source's).
    // 0, or when none is queued the last read error when negative, else AVERROR(EAGAIN).
    int take(int32_t streamId, AVPacket* out);

    // The master's seek: the reading thread seeks and flushes every queue.
    void requestSeek(int64_t targetMs);
    // Waits until no seek is pending; false when `abandon` answers true or the
    // reading thread is gone (nothing will seek). `abandon` is asked every 20 ms.
    bool waitSeek(const std::function<bool()>& abandon);

    // Ends reading for good: later probes do not start it again.
    void stop();

    Stats stats() const;

private:
    static int interrupt(void* opaque);
    void startReading();
    // Joins the reading thread; `retire` keeps it from being started again.
    void stopReading(bool retire);
    void readingLoop();
    void seek(std::unique_lock<std::mutex>& lock);
    // Stream id whose queue gets a packet of the given stream index; -1 when nobody plays it. Under mutex_.
    int32_t route(int streamIndex);
    void closeInput();

    const std::string url_;
    mutable std::mutex mutex_;  // guards sinks_, queues_, the seek request and the counters
    std::condition_variable changed_;
    std::map<int32_t, const void*> sinks_;
    std::shared_ptr<SharedPacketQueue> queues_[kStreamIds];

    AVFormatContext* input_ = nullptr;
    // The probed streams, copied once before reading starts, so sinks never read
    // stream fields the reading thread may be updating.
    AVFormatContext* layout_ = nullptr;
    AVDictionary* options_ = nullptr;
    ffx::InputExtras extras_;
    // Asked by interrupt() while the master opens or probes; set and cleared on its thread.
    AVIOInterruptCB opener_{nullptr, nullptr};

    std::mutex threadMutex_;  // serialises starting and joining reader_; taken before mutex_
    OsThread reader_;  // started by probe(); joined by stopReading() (stop, reopen, destruction)
    bool readingActive_ = false;
    std::atomic<bool> stop_{false};
    bool retired_ = false;
    std::atomic<bool> opened_{false};
    int32_t masterStreamId_ = -1;
    int32_t audioIndex_ = -1;
    std::atomic<bool> seekPending_{false};
    bool seekRunning_ = false;
    int64_t seekTargetMs_ = 0;
    int32_t lastReadError_ = 0;
    bool warnedNoMasterQueue_ = false;
    Stats stats_;
};

}  // namespace vel
