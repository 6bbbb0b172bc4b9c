// Test helper: a player for the video path, with every switch a test may turn and a message log.
#pragma once

#include "video/video_player_link.h"

#include "player/player_settings.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace vel::test {

// Stands in for the player behind the video path. The code under test reads its state through the
// overrides, which return public fields that a test sets directly, and reports back through notify
// and the setters. Messages are logged in arrival order under mutex_, and each one wakes waitFor;
// most other state is atomic, so it can be changed while video threads run.
struct Message {
    int64_t code;
    int64_t a1;
    int64_t a2;
};

class FakeVideoPlayer : public VideoPlayerLink {
public:
    void notify(int64_t code, int64_t a1, int64_t a2) override
    {
        std::lock_guard lock(mutex_);
        messages_.push_back({code, a1, a2});
        changed_.notify_all();
    }
    std::vector<Message> messages()
    {
        std::lock_guard lock(mutex_);
        return messages_;
    }
    // Returns the codes in arrival order. Frame-queued messages are left out by default, so a test
    // can compare the remaining sequence without depending on how many frames were queued.
    std::vector<int64_t> codes(bool withoutFrameMessages = true)
    {
        std::vector<int64_t> out;
        for (const auto& m : messages())
            if (!withoutFrameMessages || m.code != VEL_MSG_VIDEO_FRAME_QUEUED)
                out.push_back(m.code);
        return out;
    }
    // Counts on a snapshot from messages(), which takes the lock itself, so the caller must not
    // hold mutex_.
    size_t count(int64_t code)
    {
        size_t n = 0;
        for (const auto& m : messages())
            n += m.code == code ? 1 : 0;
        return n;
    }
    // Waits (bounded, so a broken path fails instead of hanging) for `n` messages of `code`.
    bool waitFor(int64_t code, size_t n = 1, std::chrono::seconds limit = std::chrono::seconds(20))
    {
        std::unique_lock lock(mutex_);
        // The predicate runs with mutex_ held, so it walks messages_ directly; calling count() or
        // messages() here would lock the same mutex twice. Messages logged before the call count
        // too, so a test may start waiting late. On timeout the result is false.
        return changed_.wait_for(lock, limit, [&] {
            size_t seen = 0;
            for (const auto& m : messages_)
                seen += m.code == code ? 1 : 0;
            return seen >= n;
        });
    }

    bool closed() const override { return closedFlag.load(); }
    bool paused() const override { return pausedFlag.load(); }
    bool liveKind() const override { return live.load(); }
    bool rtsp() const override { return rtspFlag.load(); }
    int32_t streamType() const override { return stream.load(); }
    int32_t playMode() const override { return mode.load(); }
    int32_t previewDurationMs() const override { return previewMs.load(); }
    bool previewSourceClosed() const override { return previewClosed.load(); }
    int64_t creationTimeMs() const override { return createdMs; }
    // Returns a copy made under settingsMutex_. A test that changes playerSettings while the video
    // path runs has to hold that mutex as well.
    PlayerSettings settings() const override
    {
        std::lock_guard lock(settingsMutex_);
        return playerSettings;
    }

    bool bufferingLogic() const override { return bufferingLogicOn.load(); }
    bool buffering() const override { return bufferingFlag.load(); }
    bool firstBufferingDone() const override { return firstBuffered.load(); }
    void bufferingStarted() override { ++bufferingStartedCalls; }
    // Marks the first buffering as done but leaves bufferingFlag alone; the test controls that
    // one.
    void bufferingEnded() override { firstBuffered = true; }

    int64_t audioClockMs() const override { return audioClock.load(); }
    bool noAudioStream() const override { return noAudio.load(); }
    bool audioQueueEmpty() const override { return audioEmpty.load(); }
    int32_t cacheTargetMs() const override { return cacheTarget.load(); }
    void growCacheTarget() override { cacheTarget = cacheTarget * 2; }
    void setCurrentVideoTime(int64_t pts) override
    {
        currentVideoTime = pts;
        int64_t unset = -1;
        // Succeeds only while firstVideoTime is still -1, so the first time sticks: after 0, 40
        // and 80 it holds 0 while currentVideoTime holds 80.
        firstVideoTime.compare_exchange_strong(unset, pts);
    }

    void setVideoSize(int32_t w, int32_t h) override
    {
        width = w;
        height = h;
    }
    void setVideoCodecInfo(const char*, const char*) override {}
    void countVideoPacket(int32_t, int64_t) override { ++countedPackets; }

    bool analyzeSei() const override { return sei.load(); }
    bool seiDisplayedOnly() const override { return seiShownOnly.load(); }

    std::atomic<bool> closedFlag{false};
    std::atomic<bool> pausedFlag{false};
    std::atomic<bool> live{true};
    std::atomic<bool> rtspFlag{false};
    // The defaults describe a live, video-only stream with no audio; a test with sound has to
    // change stream, noAudio and audioEmpty together.
    std::atomic<int32_t> stream{kVideoOnly};
    std::atomic<int32_t> mode{1};
    std::atomic<int32_t> previewMs{0};
    std::atomic<bool> previewClosed{false};
    int64_t createdMs = 0;
    mutable std::mutex settingsMutex_;
    PlayerSettings playerSettings = defaultPlayerSettings();
    std::atomic<bool> bufferingLogicOn{true};
    std::atomic<bool> bufferingFlag{false};
    std::atomic<bool> firstBuffered{false};
    std::atomic<int> bufferingStartedCalls{0};
    std::atomic<int64_t> audioClock{0};
    std::atomic<bool> noAudio{true};
    std::atomic<bool> audioEmpty{true};
    // In milliseconds; each growCacheTarget() doubles it, so 300 becomes 600, then 1200.
    std::atomic<int32_t> cacheTarget{300};
    std::atomic<int64_t> currentVideoTime{0};
    std::atomic<int64_t> firstVideoTime{-1};
    std::atomic<int32_t> width{0};
    std::atomic<int32_t> height{0};
    std::atomic<int> countedPackets{0};
    std::atomic<bool> sei{false};
    std::atomic<bool> seiShownOnly{true};

    static constexpr int32_t kVideoOnly = 1;

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Message> messages_;
};

}  // namespace vel::test
