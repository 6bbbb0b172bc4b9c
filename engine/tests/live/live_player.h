// Test helper: a live URL player opened through the exports, with its messages
// and RGBA frames collected, closed when the helper goes; and the engine's log
// lines, which some behaviours show only there.
#pragma once

#include "message_recorder.h"
#include "video/rgba_frames.h"
#include "velplayer_api.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace vel::test {

struct LiveOptions {
    int32_t appFlag = 0;
    int32_t streamType = 2;
    int32_t openTimeoutMs = 0;
};

class LivePlayer {
public:
    explicit LivePlayer(const std::string& url, LiveOptions options = {})
    {
        handle_ = ZU_ROVAR_Velplayer_OpenVideoUrl(url.c_str(), "sid-live", options.appFlag);
        if (!handle_)
            return;
        ZU_ROVAR_Velplayer_setStreamType(handle_, static_cast<uint32_t>(options.streamType));
        PlayerSettings settings{};
        ZU_ROVAR_Velplayer_getSettings(handle_, &settings);
        settings.openTimeout = options.openTimeoutMs;
        ZU_ROVAR_Velplayer_set(handle_, &settings);
        ZU_ROVAR_Velplayer_SetMsgCallBack(&MessageRecorder::callback, messages_.user(), handle_);
        ZU_ROVAR_Velplayer_SetVelVideoFrameCallBack(handle_, &FrameCollector::callback,
                                                    reinterpret_cast<int64_t>(&frames_));
    }
    ~LivePlayer() { close(); }
    LivePlayer(const LivePlayer&) = delete;
    LivePlayer& operator=(const LivePlayer&) = delete;

    int64_t play() { return ZU_ROVAR_Velplayer_Play_Live(handle_); }
    int64_t close()
    {
        const int64_t result = handle_ ? ZU_ROVAR_Velplayer_Close(handle_, 0) : 0;
        handle_ = 0;
        return result;
    }

    int64_t handle() const { return handle_; }
    MessageRecorder& messages() { return messages_; }
    FrameCollector& frames() { return frames_; }
    int64_t count(int64_t code)
    {
        const auto codes = messages_.codes({code});
        return static_cast<int64_t>(codes.size());
    }

private:
    MessageRecorder messages_;
    FrameCollector frames_;
    int64_t handle_ = 0;
};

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
