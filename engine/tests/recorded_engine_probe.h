// Drives a recorded-stream engine handle as its player would and keeps what it
// reported: events in order, stream handles, buffering records and log lines.
#pragma once

#include "recorded/hls_engine.h"
#include "velplayer_api.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace vel::test {

struct EngineSettings {
    int32_t bufferingFirstMs = 300;
    int32_t bufferingMaxMs = 1000;
    int32_t reopenTimeoutMs = 5000;
    int64_t readLimitMs = 0;
    // Reading through a shared source: its address, this engine's stream id, master or not.
    void* sharedSource = nullptr;
    int32_t sharedStreamId = -1;
    int32_t sharedMaster = 0;
};

// A packet as the reader got it.
struct ReadPacket {
    int32_t kind;
    int32_t key;
    int32_t sequence;
    int64_t pts;
    int64_t dts;
    bool startCode;
};

class RecordedEngineProbe {
public:
    RecordedEngineProbe();
    ~RecordedEngineProbe();

    // hls_open and hls_setting; false when the open call refused.
    bool open(const std::string& url, const EngineSettings& settings = {}, int64_t startMs = 0, bool accurate = false);
    // hls_close (once); returns its result.
    int close();
    HlsHandle* handle() const { return handle_; }

    // Waits until pred holds for the events so far (90 s at most); false when it never did.
    bool waitFor(const std::function<bool()>& pred);
    bool waitForEvent(int event, int count = 1);
    // Waits until some buffering record so far satisfies pred.
    bool waitForBufferingRecord(const std::function<bool(const BufferingInfo&)>& pred);
    int count(int event);
    std::vector<int> events();
    std::vector<BufferingInfo> bufferingRecords();
    std::vector<int64_t> seekResults();
    std::vector<std::pair<int32_t, int64_t>> accurateSeekProgress();  // kind, packet pts
    int32_t lastCode();  // of event 13 or 6
    VelMediaInfo mediaInfo();
    HlsHandle* stream(int kind);  // 1 video, 0 audio; null until announced

    // One stream_read; appends what came to `out`.
    int read(int kind, std::vector<ReadPacket>& out);

    // Engine log lines that contain `text`.
    static int logLines(const std::string& text);
    static bool waitForLog(const std::string& text, int count = 1);
    static void clearLog();
    // The whole log so far, for failure messages.
    static std::string logText();
    // Events sent after hls_close cleared the user (event 3 among them), across all probes.
    static std::vector<int> takeEventsAfterClose();

private:
    static void onEvent(void* user, int event, void* data);

    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<int> events_;
    std::vector<BufferingInfo> buffering_;
    std::vector<int64_t> seekResults_;
    std::vector<std::pair<int32_t, int64_t>> accurate_;
    HlsHandle* streams_[2] = {nullptr, nullptr};
    const hls::StreamReaderOps* reader_ = nullptr;
    int32_t code_ = 0;
    VelMediaInfo info_{};
    HlsHandle* handle_ = nullptr;
    bool closed_ = false;
};

}  // namespace vel::test
