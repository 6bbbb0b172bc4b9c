// What the video path needs from its player: flags, settings, clocks and message delivery.
#pragma once

#include "velplayer_api.h"

#include <cstdint>

namespace vel {

// The player core implements this; the video manager, pacing and output only
// ever reach their player through it, so they can be driven without one.
class VideoPlayerLink {
public:
    virtual ~VideoPlayerLink() = default;

    // Hands a message to the host's message callback (no-op without one).
    virtual void notify(int64_t code, int64_t a1, int64_t a2) = 0;

    // ---- state and modes ----
    virtual bool closed() const = 0;
    virtual bool paused() const = 0;
    virtual bool liveKind() const = 0;
    virtual bool rtsp() const = 0;
    virtual int32_t streamType() const = 0;
    virtual int32_t playMode() const = 0;
    virtual int32_t previewDurationMs() const = 0;
    // True once the player has closed its live source after the preview duration.
    virtual bool previewSourceClosed() const = 0;
    virtual int64_t creationTimeMs() const = 0;
    virtual PlayerSettings settings() const = 0;

    // ---- buffering ----
    virtual bool bufferingLogic() const = 0;
    virtual bool buffering() const = 0;
    virtual bool firstBufferingDone() const = 0;
    virtual void bufferingStarted() = 0;
    virtual void bufferingEnded() = 0;

    // ---- clock and the audio side ----
    virtual int64_t audioClockMs() const = 0;
    // The stream has no audio at all (video keeps its own clock).
    virtual bool noAudioStream() const = 0;
    virtual bool audioQueueEmpty() const = 0;
    virtual int32_t cacheTargetMs() const = 0;
    virtual void growCacheTarget() = 0;
    // Sets the current video time, and the first video time while unset.
    virtual void setCurrentVideoTime(int64_t pts) = 0;

    // ---- media information and statistics ----
    virtual void setVideoSize(int32_t width, int32_t height) = 0;
    virtual void setVideoCodecInfo(const char* codecName, const char* pixelFormatName) = 0;
    virtual void countVideoPacket(int32_t bytes, int64_t pts) = 0;

    // ---- in-band metadata switches ----
    virtual bool analyzeSei() const = 0;
    virtual bool seiDisplayedOnly() const = 0;
};

}  // namespace vel
