// Test helper: a stream-input player opened through the exports, with its
// messages and RGBA frames collected, closed when the fixture goes.
#pragma once

#include "message_recorder.h"
#include "video/rgba_frames.h"
#include "velplayer_api.h"

#include <cstdint>
#include <cstring>

namespace vel::test {

class StreamInputPlayer {
public:
    // Opened with its callbacks; started unless `start` is false.
    explicit StreamInputPlayer(int32_t streamType = 2, bool start = true)
    {
        PlaySession session{};
        std::strcpy(session.serial, "SN-PLAYER-TEST");
        session.externalInput = 1;
        handle_ = ZU_ROVAR_Velplayer_Open(&session, "sid");
        ZU_ROVAR_Velplayer_setStreamType(handle_, static_cast<uint32_t>(streamType));
        ZU_ROVAR_Velplayer_SetMsgCallBack(&MessageRecorder::callback, messages_.user(), handle_);
        ZU_ROVAR_Velplayer_SetVelVideoFrameCallBack(handle_, &FrameCollector::callback,
                                                    reinterpret_cast<int64_t>(&frames_));
        if (start)
            startResult_ = ZU_ROVAR_Velplayer_Play_Live(handle_);
    }
    ~StreamInputPlayer() { close(); }
    StreamInputPlayer(const StreamInputPlayer&) = delete;
    StreamInputPlayer& operator=(const StreamInputPlayer&) = delete;

    int64_t close()
    {
        const int64_t result = handle_ ? ZU_ROVAR_Velplayer_Close(handle_, 0) : 0;
        handle_ = 0;
        return result;
    }

    int64_t handle() const { return handle_; }
    int64_t startResult() const { return startResult_; }
    MessageRecorder& messages() { return messages_; }
    FrameCollector& frames() { return frames_; }

private:
    MessageRecorder messages_;
    FrameCollector frames_;
    int64_t handle_ = 0;
    int64_t startResult_ = -1;
};

}  // namespace vel::test
