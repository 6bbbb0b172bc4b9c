// What the remux tests hold a job by: everything it reported in order, and
// its handle, closed when the test lets go of it.
#pragma once

#include "velplayer_api.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace vel::test {

class RemuxEvents {
public:
    static void callback(int64_t kind, int64_t value, int64_t user);
    int64_t user() { return reinterpret_cast<int64_t>(this); }

    // Waits for the outcome and returns it: 0 done, -1 failed, 1 when none came within `limit`.
    int64_t waitForOutcome(std::chrono::seconds limit = std::chrono::seconds(90));
    // Waits for the first report (90 s at most).
    void waitForProgress();
    std::vector<std::pair<int64_t, int64_t>> events();

private:
    int64_t outcomeLocked() const;

    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::pair<int64_t, int64_t>> events_;
};

struct RemuxJobCloser {
    void operator()(Transcode* job) const { ZU_ROVAR_Transcode_close(job); }
};
using RemuxJob = std::unique_ptr<Transcode, RemuxJobCloser>;

}  // namespace vel::test
