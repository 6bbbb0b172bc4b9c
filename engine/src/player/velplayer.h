// The player: its operations behind the exports, the packet path from a reader or
// the host into the audio and video paths, and the state those paths share.
#pragma once

#include "audio/av_sync_manager.h"
#include "foundation/callback_gate.h"
#include "foundation/media_packet.h"
#include "foundation/message_target.h"
#include "player/bandwidth_reporter.h"
#include "player/group_timestamp_rebaser.h"
#include "player/live_source.h"
#include "player/play_state_reporter.h"
#include "player/player_settings.h"
#include "port/critical_section.h"
#include "recorder/vel_recorder.h"
#include "video/preview_source_closer.h"
#include "video/video_player_link.h"
#include "velplayer_api.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

namespace comn {
class CMemQueue;
}

namespace vel {

class AudioManager;
class GroupTable;
class SharedSource;
class VideoManager;

enum PlayerStateValue : int32_t {
    kPlayerPlaying = 0,
    kPlayerPaused = 1,
    kPlayerClosed = 2,
};

enum StreamTypeValue : int32_t {
    kStreamAudioOnly = 0,
    kStreamVideoOnly = 1,
    kStreamBoth = 2,
};

// Play mode bits: 1 buffering rules, 2 late drops, 4 pacing rules.
enum PlayModeBit : int32_t {
    kPlayModeBuffering = 1,
    kPlayModeLateDrop = 2,
    kPlayModePacing = 4,
    kPlayModeVideoClock = 8,
};

class Velplayer : public VideoPlayerLink {
public:
    // A URL player passes no session; a stream-input player its session block.
    Velplayer(bool liveKind, const PlaySession* session);
    Velplayer(const Velplayer&) = delete;
    Velplayer& operator=(const Velplayer&) = delete;
    ~Velplayer() override;

    int64_t handle() const { return reinterpret_cast<int64_t>(this); }

    // Runs the destruction sequence on the closing thread: the player's threads
    // are joined here, not wherever the last reference happens to be dropped.
    virtual void shutdown();

    // ---- identity and texts ----
    void setSid(const char* sid);
    std::string sid() const;
    void setAppFlag(bool on) { appFlag_ = on; }
    bool appFlag() const { return appFlag_; }
    void enableAvSync() { avSyncEnabled_ = true; }
    const PlaySession& session() const { return session_; }
    int32_t state() const { return state_.load(std::memory_order_acquire); }
    bool closed() const override { return state() == kPlayerClosed; }
    bool paused() const override { return state() == kPlayerPaused; }
    bool liveKind() const override { return liveKind_; }
    bool rtsp() const override { return rtsp_.load(std::memory_order_relaxed); }
    int64_t creationTimeMs() const override { return creationTimeMs_; }

    // ---- messages ----
    virtual int64_t setMsgCallBack(VelMsgCallback callback, int64_t user);
    void notify(int64_t code, int64_t a1, int64_t a2) override;
    // Every callback of this player reaches the host through this gate.
    CallbackGate& callbackGate() { return gate_; }
    // A close asked for from inside one of this player's callbacks: the
    // destruction message goes out now and no callback follows; the caller
    // has the teardown (shutdown) finished elsewhere once the callback returned.
    void closeFromCallback();

    // ---- settings and modes ----
    PlayerSettingsStore& settingsStore() { return settings_; }
    PlayerSettings settings() const override { return settings_.get(); }
    void setPlayMode(int32_t mode);
    int32_t playMode() const override { return playMode_.load(std::memory_order_relaxed); }
    void setStreamType(int32_t type) { streamType_.store(type, std::memory_order_relaxed); }
    int32_t streamType() const override { return streamType_.load(std::memory_order_relaxed); }
    void enableBufferingLogic(bool on);
    bool bufferingLogic() const override { return bufferingLogic_.load(std::memory_order_relaxed); }
    void setBuffering(bool on) { buffering_.store(on, std::memory_order_relaxed); }
    bool buffering() const override { return buffering_.load(std::memory_order_relaxed); }
    bool firstBufferingDone() const override { return firstBufferingDone_.load(std::memory_order_relaxed); }
    int32_t previewDurationMs() const override { return previewDurationMs_.load(std::memory_order_relaxed); }
    bool previewSourceClosed() const override { return previewSourceClosed_.load(std::memory_order_acquire); }
    void setTransport(int32_t protocol) { transport_.store(protocol, std::memory_order_relaxed); }
    int32_t transport() const { return transport_.load(std::memory_order_relaxed); }

    // The sender signalled (in the video) that it went into the background;
    // the setter stands in for that signal where there is no video.
    void setSenderInBackground(bool on) { senderInBackground_.store(on, std::memory_order_relaxed); }
    bool senderInBackground() const;

    // Called by the audio and video paths around buffering.
    void bufferingStarted() override;
    void bufferingEnded() override;

    // ---- sync groups ----
    void addToGroup(GroupTable& table, int32_t groupId);
    void removeGroup();
    int32_t groupId() const;
    GroupTable* groupTable() const;
    // The group's highest audio clock less 600 ms, once this player has found
    // its sync point and the audio has reached its first rebased pts; else 0.
    int64_t groupTimestamp(int64_t audioPts) const;
    // Set by the packet path when the group's timestamps are rebased.
    void setGroupSynced(bool synced, int64_t firstRebasedPts);

    // ---- the playback paths ----
    AvSyncManager& sync() { return sync_; }
    AudioManager& audio() { return *audio_; }
    VideoManager& video() { return *video_; }

    // ---- what the video path reads of the audio side and reports back ----
    // The time stamp of the sound being heard, which the pictures are paced
    // against: the audio clock less what the output held before its block.
    int64_t audioClockMs() const override;
    bool noAudioStream() const override { return sync_.noAudioStream(); }
    bool audioQueueEmpty() const override;
    int32_t cacheTargetMs() const override { return sync_.cacheTarget(); }
    void growCacheTarget() override { sync_.growCacheTarget(); }
    void setCurrentVideoTime(int64_t pts) override { sync_.setCurrentVideoTime(pts); }
    void setVideoSize(int32_t width, int32_t height) override;
    void setVideoCodecInfo(const char* codecName, const char* pixelFormatName) override;
    // The intake (onPacket) already counts every packet for the statistics.
    void countVideoPacket(int32_t, int64_t) override {}

    // ---- the live reader ----
    // Gives the player the reader of its live address (URL players).
    void setLiveSource(std::unique_ptr<LiveSource> source);
    // The end of a live address is reported once, whichever part sees it
    // first (the reader, the drained video path, a marker in the video); a
    // new input from the reader re-arms it.
    void rearmEndOfStream() { endOfStreamSent_.store(false, std::memory_order_release); }
    // The reader's thread after a reconnect: the next input looks for its
    // sync-group sync point afresh.
    void clearGroupTimestamps();
    void setRtsp(bool on) { rtsp_.store(on, std::memory_order_relaxed); }
    // One demuxed packet from the reader or from writeStream: 0 taken, -1 dropped.
    int64_t onPacket(MediaPacket packet);
    // The video path registers its packet queue so the audio path can tell
    // whether video is waiting.
    void setVideoQueue(comn::CMemQueue* queue) { videoQueue_.store(queue, std::memory_order_release); }
    bool hasQueuedVideo() const;

    // ---- recorded-stream texts ----
    void setReferer(const char* referer);
    void setHeaders(const char* headers);
    void setCacheFilePath(const char* path, int64_t readLimit, int64_t maxCacheFileSize);

    // What a recorded-stream engine is opened with (texts set through the exports).
    struct RecordedStreamTexts {
        std::string referer;
        std::string headers;
        std::string cachePath;
        int64_t readLimit = 0;
        int64_t maxCacheFileSize = 0;
    };
    RecordedStreamTexts recordedStreamTexts() const;

    // ---- media information ----
    VelMediaInfo mediaInfo() const;
    void setMediaInfo(const VelMediaInfo& info);
    void setAudioInfo(int32_t sampleRate, int32_t channels, const char* codecName);
    void setAudioBitrate(int32_t kbytesPerSecond);
    void setVideoRates(int32_t fps, int32_t kbytesPerSecond);

    // ---- packet hook, stored for recorded-stream players ----
    virtual int64_t setVelPacketCallBack(VelPacketCallback callback, int64_t user);

    // ---- playback control ----
    virtual int64_t setPlaySession(const PlaySession& session);
    // The start export: openAgent, then playAgent, whose result it returns.
    int64_t playLive();
    // Starts the audio and video paths: 0, or -1001 when one cannot start.
    virtual int64_t openAgent();
    // Starts the input: 0, or -1000.
    virtual int64_t playAgent();
    // Stops both paths without closing the player.
    virtual int64_t closeAgent();
    virtual int64_t stopAgent();
    virtual int64_t pause(uint32_t pause, uint32_t withAudio);
    virtual int64_t seekTo(uint32_t positionMs, uint32_t accurate);
    virtual int64_t position();
    virtual void setPlayBackRate(float rate);
    float playBackRate() const { return playBackRate_.load(std::memory_order_relaxed); }
    void setInBackground(bool on);
    bool inBackground() const { return inBackground_.load(std::memory_order_relaxed); }
    void setPreviewDuration(uint32_t ms) { previewDurationMs_.store(static_cast<int32_t>(ms), std::memory_order_relaxed); }
    virtual void setDecryptKey(const char* key, int32_t keyType);
    virtual int64_t stopCache(int64_t* positionOut, uint32_t force);
    virtual int64_t resumeCache();
    virtual int64_t getCacheDuration();
    bool needKey() const { return needKey_.load(std::memory_order_relaxed); }
    // Closes the input; the destruction runs it once the player is marked closed.
    virtual int64_t closeFile();
    virtual void setVodOpaqueA(void* value);

    // ---- shared sources (recorded-stream players only) ----
    virtual void setSharedStream(int32_t streamId, int32_t master, int64_t uid);
    virtual void setSharedSource(int32_t master, SharedSource* source);
    virtual bool isShared() const { return false; }
    virtual std::string sharedName() const { return {}; }
    virtual int64_t sharedUid() const { return -1; }

    // ---- callbacks and taps ----
    // The host's message callback and its user value (null when none is set).
    std::pair<VelMsgCallback, int64_t> messageTarget();
    // Counts one packet into the bandwidth samples.
    void countBandwidth(bool video, int32_t bytes) { bandwidth_.count(video, bytes); }
    int64_t setVideoFrameCallback(VelVideoFrameCallback callback, int64_t user);
    int64_t setBandwidthCallback(uint32_t window, VelBandwidthCallback callback, int64_t ctx);
    int64_t setPlayStateCallback(uint32_t intervalSeconds, VelPlayStateCallback callback);
    void setAudioSourceCallback(VelAudioSourceCallback callback, int64_t user, int64_t baseTimeMs, void* buffer,
                                int32_t bufferLength);
    void enableAnalyzeSei(bool enable, bool displayedOnly);
    bool analyzeSei() const override { return analyzeSei_.load(std::memory_order_relaxed); }
    bool seiDisplayedOnly() const override { return seiDisplayedOnly_.load(std::memory_order_relaxed); }

    // ---- audio ----
    int64_t playSound();
    int64_t stopSound();
    int64_t setAudioVolume(float volume);
    int64_t getAudioVolume(float& volume);
    int64_t getAudioInfo(int32_t* info);
    int32_t getAudioVolumeHeight();

    // ---- video ----
    void setView(void* nativeWindow);
    int64_t snap(const char* path);
    int32_t getVideoFrame(VelVideoFrame* frame);
    void releaseVideoFrame(VelVideoFrame* frame);
    void setHalfDisplay(bool on);
    int64_t currentStreamTime();
    void getStatus(PlayerStatus& status);

    // ---- stream input and recording ----
    int64_t writeStream(uint32_t type, const void* data, int32_t length, int64_t pts, int64_t dts, int32_t key,
                        const AudioParams* audioParams);
    int32_t initRecorder(const char* path, const char* format, const RecorderParams* params);
    int32_t startRecorder();
    int32_t stopRecorder();

protected:
    void setDecryptKeyType(int32_t keyType) { decryptKeyType_.store(keyType, std::memory_order_relaxed); }
    std::pair<VelPacketCallback, int64_t> packetHook();

    // Serialises the control operations.
    CriticalSection lock_;
    std::atomic<int32_t> state_{kPlayerPlaying};

private:
    void unhookRecorder();
    // The part of onPacket after the preview and group rules.
    int64_t routePacket(const MediaPacket& packet);
    void watchPreview(const MediaPacket& packet);
    void closePreviewSource();
    void updateStatistics(const MediaPacket& packet);
    // The checks and the first-frame set-up of writeStream, under the player lock.
    bool acceptStreamFrame(uint32_t type, const void* data, int32_t length, int32_t key,
                           const AudioParams* audioParams, MediaPacket& packet);
    // Takes the reader out under the player lock; the caller closes it without the lock.
    std::unique_ptr<LiveSource> takeLiveSource();

    const bool liveKind_;
    PlaySession session_{};
    const int64_t creationTimeMs_;
    bool appFlag_ = false;
    bool avSyncEnabled_ = false;

    mutable std::mutex textMutex_;
    std::string sid_;
    std::string referer_;
    std::string headers_;
    std::string cachePath_;
    int64_t cacheReadLimit_ = 0;
    int64_t maxCacheFileSize_ = 0;

    // Declared before everything that delivers through it.
    CallbackGate gate_;
    MessageTarget messages_{&gate_};
    // Guards the packet hook.
    std::mutex callbackMutex_;
    VelPacketCallback packetCallback_ = nullptr;
    int64_t packetUser_ = 0;

    PlayerSettingsStore settings_;
    std::atomic<int32_t> playMode_{kPlayModeBuffering};
    std::atomic<int32_t> streamType_{kStreamBoth};
    std::atomic<bool> bufferingLogic_{true};
    std::atomic<bool> buffering_{false};
    std::atomic<bool> firstBufferingDone_{false};
    std::atomic<int32_t> previewDurationMs_{0};
    std::atomic<int32_t> transport_{0};
    std::atomic<bool> senderInBackground_{false};
    std::atomic<float> playBackRate_{1.0f};
    std::atomic<bool> inBackground_{false};
    std::atomic<bool> needKey_{true};
    std::atomic<int32_t> decryptKeyType_{0};
    std::atomic<bool> analyzeSei_{false};
    std::atomic<bool> seiDisplayedOnly_{true};
    std::atomic<int64_t> releasedFrames_{0};

    std::atomic<bool> rtsp_{false};
    std::atomic<bool> urlPlayer_{false};
    std::atomic<bool> endOfStreamSent_{false};
    std::atomic<bool> previewDone_{false};
    std::atomic<bool> previewSourceClosed_{false};
    // Packet path only (the reader's thread, or writeStream under the intake mutex).
    bool previewStartSet_ = false;
    int64_t previewStartPts_ = 0;
    GroupTimestampRebaser rebaser_;
    // Serialises host-fed packets on their way in (the packet path state above).
    std::mutex intakeMutex_;
    // writeStream only, under the player lock.
    bool videoCodecSet_ = false;
    bool audioDecoderSet_ = false;
    bool audioConfigured_ = false;
    // The pull export's 34 ms rule, under the player lock.
    int64_t lastPulledFrameMs_ = 0;

    mutable std::mutex groupMutex_;
    int32_t groupId_ = 0;
    GroupTable* groupTable_ = nullptr;

    mutable std::mutex mediaInfoMutex_;
    VelMediaInfo mediaInfo_{};

    std::atomic<bool> groupSynced_{false};
    std::atomic<int64_t> firstRebasedPts_{0};
    std::atomic<comn::CMemQueue*> videoQueue_{nullptr};
    // Declared before the paths so it outlives the decoders that hold it;
    // its -500 goes out through notify.
    VelRecorder recorder_{[this](int64_t code, int64_t a1, int64_t a2) { notify(code, a1, a2); }};
    mutable AvSyncManager sync_{this};
    std::unique_ptr<AudioManager> audio_;
    std::unique_ptr<VideoManager> video_;
    // Guarded by the player lock; closed outside it.
    std::unique_ptr<LiveSource> reader_;
    BandwidthReporter bandwidth_{handle(), gate_};
    PlayStateReporter playState_{handle(), gate_};
    PreviewSourceCloser previewCloser_;
};

}  // namespace vel
