// A remux job: copies a time range of a stream into a file without re-encoding,
// on a worker thread of its own (or the caller's), with progress and outcome.
#pragma once

#include "velplayer_api.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

struct Transcode {
    struct Request {
        std::string url;
        std::string outputPath;
        std::string key;
        int64_t startMs = 0;
        int64_t endMs = 0;  // 0: to the end of the input
        int32_t keyType = 0;
        TranscodeCallback callback = nullptr;  // null: run on the caller's thread
        int64_t user = 0;
    };

    ~Transcode();

    // Runs the request (see Request::callback); 0 once started or on success, -1 otherwise.
    int32_t start(Request request);
    // Cancels the running remux and waits for it; nothing more is reported. From
    // the job's own callback it only cancels: the worker ends once the callback returned.
    void stop();
    // Frees the job; from its own callback, once the callback returned.
    void close();

private:
    int process();
    void report(int64_t kind, int64_t value) const;
    void joinWorker();
    // True on the worker's own thread (inside the job's callback).
    bool onWorker() const { return workerId_.load(std::memory_order_acquire) == std::this_thread::get_id(); }

    std::atomic<int32_t> cancel_{0};
    // Set by a close from the job's own callback: the worker frees the job as it ends.
    bool closeWhenDone_ = false;
    // Set by the worker as it starts, so that it knows itself before start() has stored it.
    std::atomic<std::thread::id> workerId_{};
    // Guards worker_ between start() storing it and a worker that frees its job.
    std::mutex workerMutex_;
    std::thread worker_;  // owned and joined by this job (stop, the next start, the destructor)
    Request request_;
    int32_t lastProgress_ = 0;
};
