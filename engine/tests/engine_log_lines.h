// Test helper: the engine's log lines, taken through the exports and counted
// by the text they contain; some behaviours show only there.
#pragma once

#include "velplayer_api.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

namespace vel::test {

// The engine's log lines from level 2 up while an instance lives (the log
// callback is process-wide: one instance at a time).
class EngineLog {
public:
    EngineLog()
    {
        std::lock_guard lock(mutex_);
        lines_.clear();
        ZU_ROVAR_Velplayer_setLogCallBack(&EngineLog::sink);
        ZU_ROVAR_Velplayer_setLog(1, 2);
    }
    ~EngineLog()
    {
        ZU_ROVAR_Velplayer_setLog(0, 0);
        ZU_ROVAR_Velplayer_setLogCallBack(nullptr);
    }
    EngineLog(const EngineLog&) = delete;
    EngineLog& operator=(const EngineLog&) = delete;

    static void clear()
    {
        std::lock_guard lock(mutex_);
        lines_.clear();
    }
    static int count(const std::string& needle)
    {
        std::lock_guard lock(mutex_);
        return countLocked(needle);
    }
    // Bounded, so a path that never logs fails its test instead of hanging it.
    [[nodiscard]] static testing::AssertionResult waitFor(const std::string& needle, int times = 1,
                                                          std::chrono::seconds limit = std::chrono::seconds(60))
    {
        std::unique_lock lock(mutex_);
        if (changed_.wait_for(lock, limit, [&] { return countLocked(needle) >= times; }))
            return testing::AssertionSuccess();
        return testing::AssertionFailure() << "\"" << needle << "\" logged " << countLocked(needle) << " times, wanted "
                                           << times;
    }

private:
    static void sink(int32_t, const char* text, int64_t length)
    {
        std::lock_guard lock(mutex_);
        lines_.emplace_back(text, length > 0 ? static_cast<size_t>(length) : 0);
        changed_.notify_all();
    }
    static int countLocked(const std::string& needle)
    {
        return static_cast<int>(std::count_if(lines_.begin(), lines_.end(), [&](const std::string& line) {
            return line.find(needle) != std::string::npos;
        }));
    }

    static inline std::mutex mutex_;
    static inline std::condition_variable changed_;
    static inline std::vector<std::string> lines_;
};

}  // namespace vel::test
