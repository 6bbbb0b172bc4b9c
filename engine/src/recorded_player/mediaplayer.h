// The player of recorded streams (HLS playlists and files): the core's audio and
// video paths fed by the recorded-stream engine through two playback threads.
#pragma once

#include "player/velplayer.h"
#include "port/critical_section.h"
#include "recorded/hls_handle.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

struct AVFormatContext;
struct AVPacket;

namespace vel {

class RecordedAudioThread;
class RecordedVideoThread;
struct PlayerContext;

class mediaplayer : public Velplayer {
public:
    // Room of the URL field, terminator included.
    static constexpr size_t kUrlField = 1024;

    // Null URL: the player plays the text "Tarn". The URL must fit the field
    // (hls_player_create refuses longer ones before building a player).
    mediaplayer(const char* url, void* opaqueA, int64_t startPositionMs, void* opaqueB, void* opaqueC,
                int32_t accurateStart);
    ~mediaplayer() override;

    int64_t playAgent() override;
    int64_t setMsgCallBack(VelMsgCallback callback, int64_t user) override;
    int64_t seekTo(uint32_t positionMs, uint32_t accurate) override;
    int64_t position() override;
    int64_t pause(uint32_t milliseconds, uint32_t withAudio) override;
    int64_t setVelPacketCallBack(VelPacketCallback callback, int64_t user) override;
    int64_t closeFile() override;
    void setVodOpaqueA(void* value) override;
    int64_t getCacheDuration() override;
    int64_t stopCache(int64_t* positionOut, uint32_t force) override;
    int64_t resumeCache() override;
    void setDecryptKey(const char* key, int32_t keyType) override;
    void setSharedStream(int32_t streamId, int32_t master, int64_t uid) override;
    void setSharedSource(int32_t master, SharedSource* source) override;
    bool isShared() const override { return shared_.load(std::memory_order_acquire); }
    std::string sharedName() const override { return url_; }
    int64_t sharedUid() const override { return sharedUid_.load(std::memory_order_acquire); }

    const std::string& url() const { return url_; }
    // The host's values given at creation; playback does not use them.
    void* opaqueA() const { return opaqueA_.load(std::memory_order_acquire); }
    void* opaqueB() const { return opaqueB_; }
    void* opaqueC() const { return opaqueC_; }

    // ---- what the playback threads and the engine's events use ----
    // The engine handle with one ref held for the caller; null before play and after close.
    class EngineRef {
    public:
        explicit EngineRef(HlsHandle* handle) : handle_(handle) {}
        ~EngineRef();
        EngineRef(EngineRef&& other) noexcept : handle_(other.handle_) { other.handle_ = nullptr; }
        EngineRef(const EngineRef&) = delete;
        EngineRef& operator=(const EngineRef&) = delete;
        EngineRef& operator=(EngineRef&&) = delete;
        HlsHandle* get() const { return handle_; }
        explicit operator bool() const { return handle_ != nullptr; }

    private:
        HlsHandle* handle_;
    };
    EngineRef engine();

    // A seek the engine has not finished yet.
    bool seekWaiting();
    // The engine announced a stream.
    bool engineHasStream();
    bool forceOneFrame() const { return forceOneFrame_.load(std::memory_order_acquire); }
    void clearForceOneFrame() { forceOneFrame_.store(false, std::memory_order_release); }
    // Serialises the video decoder's opening between the video thread and the accurate-seek event.
    CriticalSection& decoderLock() { return decoderLock_; }
    bool cacheFinished() const { return cacheFinished_.load(std::memory_order_acquire); }
    void setCacheFinished() { cacheFinished_.store(true, std::memory_order_release); }
    // -992 once per player.
    bool takeAudioStarted() { return !audioStarted_.exchange(true, std::memory_order_acq_rel); }
    void setAudioFormat(int32_t sampleRate, int32_t channels);
    int32_t audioSampleRate() const { return audioSampleRate_.load(std::memory_order_acquire); }
    int32_t audioChannels() const { return audioChannels_.load(std::memory_order_acquire); }
    bool hasVideoThread() const { return hasVideoThread_.load(std::memory_order_acquire); }
    // Event 3: the engine lets go of the player context (once).
    void releaseEngineContextRef();
    // Event 17: the host's hook over one demuxed packet of the engine's demuxer.
    void runPacketHook(AVPacket* packet, const AVFormatContext* demuxer);
    // Opens the video decoder from the announced video stream unless it is open.
    void openVideoDecoder(PlayerContext& context);
    // Before the decoder takes a packet: one that carries the other of H.264
    // and HEVC's parameter sets (a lesson that changed its codec at a
    // discontinuity its container does not announce) reopens the decoder for
    // it, after the old one gave out the pictures it held. 1 when it was
    // reopened, 0 when nothing changed, -1 once the video cannot be decoded
    // (-930 was sent).
    int followVideoCodec(PlayerContext& context, const MediaPacket& packet);
    // The video cannot be decoded: -930 goes out as the playback's ending, and no
    // normal end follows over the last picture shown.
    void videoCannotBeDecoded(PlayerContext& context);
    bool videoUndecodable() const { return videoUndecodable_.load(std::memory_order_acquire); }

private:
    // Closing without the play lock: the caller holds it.
    void closeUnlocked();
    // Play's steps after the threads started, under the play lock.
    int64_t openEngine(HlsHandle* contextHandle);
    // Runs `use` with the player context while one is open; false when none is.
    bool withContext(const std::function<void(PlayerContext&)>& use);

    std::string url_;
    std::atomic<void*> opaqueA_;
    const int64_t startPositionMs_;
    void* const opaqueB_;
    void* const opaqueC_;
    const int32_t accurateStart_;

    // Serialises play and close.
    CriticalSection playLock_;
    std::atomic<bool> closing_{false};
    std::atomic<bool> cacheFinished_{false};
    std::atomic<bool> audioStarted_{false};
    std::atomic<bool> forceOneFrame_{false};
    std::atomic<bool> hasVideoThread_{false};
    // The engine's ref on the player context handle: dropped by event 3 or after the engine closed.
    std::atomic<HlsHandle*> engineContextRef_{nullptr};
    CriticalSection decoderLock_;
    // Set when the video changed to a codec that has no decoder.
    std::atomic<bool> videoUndecodable_{false};
    std::atomic<int32_t> audioSampleRate_{0};
    std::atomic<int32_t> audioChannels_{0};

    // Guards the two handles: the short calls take a ref under it, close clears them.
    std::mutex handlesMutex_;
    HlsHandle* engine_ = nullptr;
    HlsHandle* context_ = nullptr;
    // Started by play, joined by close (both under the play lock).
    std::unique_ptr<RecordedAudioThread> audioThread_;
    std::unique_ptr<RecordedVideoThread> videoThread_;

    std::mutex keyMutex_;
    std::string key_;
    int32_t keyType_ = 0;

    std::atomic<bool> shared_{false};
    std::atomic<int64_t> sharedUid_{-1};
    std::atomic<int32_t> sharedStreamId_{-1};
    std::atomic<int32_t> sharedMaster_{0};
    std::atomic<SharedSource*> sharedSource_{nullptr};
};

}  // namespace vel
