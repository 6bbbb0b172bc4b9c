// Test helper: a live URL player opened through the exports, with its messages
// and RGBA frames collected, closed when the helper goes.
#pragma once

#include "engine_log_lines.h"
#include "message_recorder.h"
#include "video/rgba_frames.h"
#include "velplayer_api.h"

#include <cstdint>
#include <string>

namespace vel::test {

// Stream type 0 asks for audio only, 1 for video only, and the default 2 for both. An open
// time-out of 0 gives the first attempts no shorter deadline than the later ones.
struct LiveOptions {
    int32_t appFlag = 0;
    int32_t streamType = 2;
    int32_t openTimeoutMs = 0;
};

// The engine holds the addresses of the recorder and the collector, so the helper can be neither
// copied nor moved. The destructor closes the player before these members go.
class LivePlayer {
public:
    explicit LivePlayer(const std::string& url, LiveOptions options = {})
    {
        handle_ = ZU_ROVAR_Velplayer_OpenVideoUrl(url.c_str(), "sid-live", options.appFlag);
        if (!handle_)
            return;
        ZU_ROVAR_Velplayer_setStreamType(handle_, static_cast<uint32_t>(options.streamType));
        PlayerSettings settings{};
        // Read first and written back whole, so the other settings keep the engine's values.
        ZU_ROVAR_Velplayer_getSettings(handle_, &settings);
        settings.openTimeout = options.openTimeoutMs;
        ZU_ROVAR_Velplayer_set(handle_, &settings);
        // Both callbacks are set before play() can be called, so the first message and the first
        // frame are recorded too.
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
        // Cleared so that a second close, such as the destructor's after a test's own, returns 0
        // without calling the engine. The recorded messages and frames stay readable afterwards.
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

}  // namespace vel::test
