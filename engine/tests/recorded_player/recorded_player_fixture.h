// Test helper: a recorded-stream player opened through the exports, with its
// messages and RGBA frames collected, closed when the helper goes.
#pragma once

#include "message_recorder.h"
#include "velplayer_api.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace vel::test {

// Counts the RGBA frames the frame callback hands over and keeps the size of the last.
struct FrameCounter {
    static void callback(const VelVideoFrame* frame, int64_t user)
    {
        auto* self = reinterpret_cast<FrameCounter*>(user);
        const bool rgba = frame->kind == VEL_FRAME_RGBA && frame->planes[0] && frame->lineSizes[0] == frame->width * 4;
        std::lock_guard lock(self->mutex);
        ++self->count;
        self->notRgba += rgba ? 0 : 1;
        self->width = frame->width;
        self->height = frame->height;
    }
    int64_t frames()
    {
        std::lock_guard lock(mutex);
        return count;
    }
    std::mutex mutex;
    int64_t count = 0;
    int64_t notRgba = 0;
    int32_t width = 0;
    int32_t height = 0;
};

// The position export's packing: position in the high half, duration in the low.
struct PackedPosition {
    int64_t positionMs;
    int64_t durationMs;
};

inline PackedPosition unpackPosition(int64_t packed)
{
    return {static_cast<int64_t>(static_cast<uint64_t>(packed) >> 32),
            static_cast<int64_t>(static_cast<uint32_t>(packed & 0xFFFFFFFF))};
}

// How many times `code` arrived.
inline int64_t countOf(MessageRecorder& messages, int64_t code)
{
    const auto all = messages.messages();
    return std::count_if(all.begin(), all.end(), [code](const MessageRecorder::Message& m) { return m.code == code; });
}

// Polls `done` until it holds or `limit` passes; the caller asserts the result,
// so a path that never gets there fails instead of hanging.
inline bool eventually(const std::function<bool()>& done, std::chrono::seconds limit = std::chrono::seconds(60))
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

class RecordedPlayer {
public:
    struct Options {
        int64_t startPositionMs = 0;
        int32_t accurateStart = 0;
        bool start = true;
        float rate = 1.0f;
        int32_t streamType = -1;  // the player's default unless set
    };

    explicit RecordedPlayer(const std::string& url) : RecordedPlayer(url.c_str(), Options{}) {}
    RecordedPlayer(const std::string& url, const Options& options) : RecordedPlayer(url.c_str(), options) {}
    // A null URL is the host giving no address.
    RecordedPlayer(const char* url, const Options& options)
    {
        handle_ = ZU_ROVAR_Velplayer_OpenHls(url, nullptr, options.startPositionMs, nullptr, nullptr,
                                             options.accurateStart, "sid");
        if (!handle_)
            return;
        if (options.streamType >= 0)
            ZU_ROVAR_Velplayer_setStreamType(handle_, static_cast<uint32_t>(options.streamType));
        ZU_ROVAR_Velplayer_SetMsgCallBack(&MessageRecorder::callback, messages_.user(), handle_);
        ZU_ROVAR_Velplayer_SetVelVideoFrameCallBack(handle_, &FrameCounter::callback,
                                                    reinterpret_cast<int64_t>(&frames_));
        if (options.rate != 1.0f)
            ZU_ROVAR_Velplayer_setPlayBackRate(handle_, options.rate);
        if (options.start)
            startResult_ = play();
    }
    ~RecordedPlayer() { close(); }
    RecordedPlayer(const RecordedPlayer&) = delete;
    RecordedPlayer& operator=(const RecordedPlayer&) = delete;

    int64_t play() { return ZU_ROVAR_Velplayer_Play_Live(handle_); }
    int64_t close()
    {
        const int64_t result = handle_ ? ZU_ROVAR_Velplayer_Close(handle_, 0) : 0;
        handle_ = 0;
        return result;
    }
    PackedPosition position() { return unpackPosition(ZU_ROVAR_Velplayer_Position(handle_)); }

    int64_t handle() const { return handle_; }
    int64_t startResult() const { return startResult_; }
    MessageRecorder& messages() { return messages_; }
    FrameCounter& frames() { return frames_; }

private:
    MessageRecorder messages_;
    FrameCounter frames_;
    int64_t handle_ = 0;
    int64_t startResult_ = -1;
};

}  // namespace vel::test
