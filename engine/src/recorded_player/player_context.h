// What a recorded-stream player shares with its two playback threads and with the
// engine's events: the announced streams, the decoded PCM waiting for the output,
// and the flags both threads decide the end of the stream with.
#pragma once

#include "foundation/message_target.h"
#include "recorded/hls_engine.h"
#include "velplayer_api.h"

#include <atomic>
#include <cstdint>
#include <mutex>

struct AVFormatContext;

namespace vel {

class mediaplayer;

// Milliseconds of the monotonic clock the pause deadline is kept in.
int64_t monotonicMs();

// One stream the engine announced (event 1): how to read it and what it carries.
struct AnnouncedStream {
    const hls::StreamReaderOps* ops = nullptr;
    hls::StreamInfo info{};
    // A one-stream demuxer context over a copy of the stream's codec parameters:
    // the decoders open from it while the engine's own demuxer keeps reading.
    AVFormatContext* decoderInput = nullptr;
};

struct PlayerContext {
    // Messages go out with the player's handle, through its callback gate.
    explicit PlayerContext(mediaplayer* owner);
    ~PlayerContext();
    PlayerContext(const PlayerContext&) = delete;
    PlayerContext& operator=(const PlayerContext&) = delete;

    // Keeps the first stream of its kind; false (the caller releases the stream) otherwise.
    bool announce(const hls::StreamInfo& info);
    // The stream of a kind with one ref of its own for the caller (release with
    // `ops->release`); false when none was announced.
    bool stream(bool video, AnnouncedStream& out);
    bool hasStream(bool video);
    // Lets go of the context's ref on a stream (its thread ends).
    void releaseStream(bool video);

    // Drops every queued PCM chunk; under `pcmLock`.
    void dropChunksLocked();

    bool pausedNow() const { return monotonicMs() < pauseUntil.load(std::memory_order_acquire); }

    // The copies of the player's message callback the events send with.
    void setMessageTarget(VelMsgCallback callback, int64_t user);
    void send(int64_t code, int64_t a1, int64_t a2);
    // The playback ends once, with one message: -975 when the input ended
    // early, else -974; later calls until a seek send nothing.
    void endPlayback();

    std::atomic<int64_t> closing{0};
    // Monotonic ms until which the threads do not play; kPausedUntilResumed pauses for good.
    std::atomic<int64_t> pauseUntil{0};
    mediaplayer* const player;

    // Decoded PCM: 70 ms chunks (media buffers, user word = pts ms), oldest first.
    std::mutex pcmLock;
    MediaBuffer chunks{};
    int64_t basePts = 0;
    int64_t pushedBytes = 0;
    // Seeks that dropped the chunks: PCM read before one of them is stale.
    uint64_t seekCount = 0;

    std::atomic<int64_t> buffering{1};
    std::atomic<AVFormatContext*> demuxer{nullptr};
    std::atomic<bool> audioRunning{false};
    std::atomic<bool> bufferingShown{false};
    std::atomic<bool> videoEnded{false};
    std::atomic<bool> audioEnded{false};
    // The playback's one ending goes out once (endPlayback); a seek re-arms it.
    std::atomic<bool> endSent{false};
    // The input ended early (engine event 5): the ending is -975, not -974.
    std::atomic<bool> endedEarly{false};
    std::atomic<bool> flushPending{true};
    std::atomic<int32_t> rotation{0};
    std::atomic<int32_t> cacheStopped{0};
    std::atomic<int64_t> firstKeyPts{-1};
    // The engine began an exact seek (event 16 kind 1) since the last seek ended.
    std::atomic<bool> accurateSeekStarted{false};

    static constexpr int64_t kPausedUntilResumed = INT64_MAX;

private:
    std::mutex streamsLock_;
    AnnouncedStream audio_;
    AnnouncedStream video_;
    MessageTarget messages_;
};

// The context's reference-counted handle (refs 1, users 1); its free function
// deletes the context when the last user leaves.
HlsHandle* makePlayerContextHandle(mediaplayer* player);

}  // namespace vel
