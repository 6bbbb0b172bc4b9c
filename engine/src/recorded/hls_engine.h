// The recorded-stream engine's context, its stream queues and the records it
// hands to its owner (the recorded-stream player) with its events.
#pragma once

#include "ffmpeg/ffmpeg_extras.h"
#include "ffmpeg/input_deadline.h"
#include "ffmpeg/timestamp_continuity.h"
#include "foundation/media_packet.h"
#include "port/os_thread.h"
#include "recorded/hls_handle.h"
#include "velplayer_api.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavcodec/bsf.h>
#include <libavformat/avformat.h>
}

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace vel {
class SharedSource;
}

namespace vel::hls {

// Events of the engine's callback; see the owner's event map for what each carries.
enum Event : int {
    kEventStreamAdded = 1,
    kEventSeekDone = 2,
    kEventFreed = 3,
    kEventBuffering = 4,
    kEventEndedEarly = 5,
    kEventProbeFailed = 6,
    kEventInputReady = 7,
    kEventRotation = 8,
    kEventQueuesFlushed = 9,
    kEventTooLarge = 10,
    kEventDownloaded = 11,
    kEventNoAudio = 12,
    kEventOpenFailed = 13,
    kEventMediaInfo = 14,
    kEventPacketRead = 15,
    kEventAccurateSeek = 16,
    kEventDemuxedPacket = 17,
};

enum State : int32_t { kRunning = 0, kAborting = 1, kCacheStopped = 2 };

constexpr size_t kUrlField = 4096;
constexpr int64_t kNoAudioCached = INT64_MAX;
constexpr int kProbeNoStreams = -580123;
constexpr int kUndecodableVideo = 1128612933;  // "EDEC"

// What the player calls for each announced stream: one packet at a time into its
// list (positive: moved, 0: none now, -1: the stream's end), and letting go of it.
struct StreamReaderOps {
    int (*read)(HlsHandle* stream, int64_t wantedMs, MediaBuffer* out);
    void (*release)(HlsHandle* stream);
};

// Event 1's record.
struct StreamInfo {
    HlsHandle* stream = nullptr;
    int64_t kind = 0;  // 1 video, 0 audio
    int64_t zero = 0;
    float fps = 0;
    int32_t codecId = 0;
    int64_t channels = 0;
    int64_t sampleRate = 0;
    int64_t bitsPerSample = 0;
    int32_t sampleFormat = 0;
    uint64_t channelLayout = 0;
    const StreamReaderOps* reader = nullptr;  // copied by the player with the record
};

// Event 16's record.
struct AccurateSeekProgress {
    int32_t kind;  // 1 started, 2 a packet before the target, 3 the first video at or after it
    const MediaPacket* packet;
};

// What a queued packet's shared block holds.
struct PacketDescription {
    std::atomic<int32_t> useCount;
    MediaPacket packet;
    AVPacket* av;
    const MediaBufferOps* replacedOps;
};

struct Context;

struct StreamQueue {
    std::mutex lock;
    int64_t streamIndex = 0;
    int32_t packetCount = 0;
    int64_t startPts = AV_NOPTS_VALUE;
    AVRational timeBase{0, 1};
    AVCodecContext* codec = nullptr;
    std::atomic<int64_t> cachedMs{0};  // written under `lock`
    MediaBuffer packets{};  // ring head, oldest first
    HlsHandle* handle = nullptr;
    HlsHandle* engine = nullptr;
    bool audio = false;
    bool loggedEnd = false;
};

struct Context {
    AVFormatContext* input = nullptr;
    HlsEventCallback callback = nullptr;
    std::atomic<void*> eventUser{nullptr};
    HlsHandle* handle = nullptr;

    // Guards the fields from `buffering` to `endReported`.
    std::mutex positionLock;
    BufferingInfo buffering{1, 0, 0, 0, -1};
    int64_t pendingSeek = 0;
    int64_t lastSeekTarget = 0;
    bool downloadComplete = false;
    int64_t audioCached = -1;
    int64_t videoCached = -1;
    int64_t firstKeyPts = -1;
    bool firstBuffering = false;
    bool accurateSeek = false;
    bool audioEnded = false;
    bool videoEnded = false;
    bool gotData = true;
    bool endReported = false;  // event 5 goes out once per end; a seek re-arms it
    bool readStopped = false;  // the read loop stopped on an input that will not recover: no seek can be done
    bool bufferingSent = false;
    BufferingInfo lastBufferingSent{};  // event 4 goes out when the record changed
    int64_t startPosition = 0;  // -1 once a failed start seek gave up on it
    bool startAccurate = false;

    char url[kUrlField] = {};
    // Guards the stream list and the two roles; taken alone. Only the open thread adds queues.
    std::mutex streamsLock;
    std::vector<StreamQueue*> streams;  // in creation order
    StreamQueue* master = nullptr;
    StreamQueue* video = nullptr;
    std::atomic<bool> streamsOpen{false};
    int64_t fileStartPts = AV_NOPTS_VALUE;
    AVBSFContext* filter = nullptr;
    std::string sid, referer, headers, cachePath, key;
    int32_t keyType = 0;

    std::atomic<int32_t> state{kRunning};
    std::atomic<bool> seekRequested{false};
    std::atomic<bool> packetEvent{false};

    int32_t fastOpen = 0, bufferingFirst = 0, bufferingMax = 0, reopenTimeout = 0, useDiscontinuity = 0, useIpv4 = 0;
    int64_t readLimit = 30000;
    int64_t maxCacheFileSize = 0;

    OsThread thread;  // the open thread: started by hls_setting, joined by hls_close
    std::atomic<bool> threadStarted{false};
    std::atomic<uint32_t> threadId{0};
    int32_t retryCount = 0;
    std::atomic<bool> opened{false};
    // The current open attempt's limit: the reopen time-out, or the open attempt limit without one.
    ffx::InputDeadline attempt;
    std::atomic<bool> attemptTimedOut{false};

    // The source this engine reads through instead of its own input; set by hls_setting.
    SharedSource* shared = nullptr;
    int32_t sharedStreamId = -1;
    bool sharedMaster = false;
    int localAudioIndex = -1;
    int localVideoIndex = -1;
    VelMediaInfo mediaInfo{};

    ffx::InputExtras extras;
    ffx::TimestampContinuity continuity;
};

void emit(Context* ctx, int event, void* data);
// Sends event 4 with a copy of the buffering record taken under the position
// lock, unless it is the record sent last.
void emitBuffering(Context* ctx);

// The open thread's body (open attempts, parsing, then the read loop).
void openThread(HlsHandle* handle);
void readLoop(HlsHandle* handle);
// Creates the queue of stream index i; false when it cannot.
bool createStreamQueue(Context* ctx, int index, VelMediaInfo* info);
// Frees the context once its last user left.
void freeContext(void* context);

// The reader operations the player gets for each stream of event 1 (StreamInfo::reader).
extern const StreamReaderOps kStreamReaderOps;
int streamRead(HlsHandle* stream, int64_t wantedMs, MediaBuffer* out);
void streamRelease(HlsHandle* stream);
// The packet record of a queued packet's buffer.
const MediaPacket* packetOf(const MediaBuffer* buffer);
AVPacket* avPacketOf(const MediaBuffer* buffer);
// The stream's FFmpeg parameters (codec, extradata) for the player's decoders.
const AVCodecContext* streamCodec(HlsHandle* stream);

// Reading through a shared source (ctx->shared set).
// One open attempt: the master opens the source's input, others see whether it is open.
int openThroughSource(Context* ctx, HlsHandle* handle, const AVDictionary* options);
// The probe: the master probes the source; every sink copies the streams it plays.
int probeThroughSource(Context* ctx, HlsHandle* handle);
// The next packet of this engine's stream id, mapped onto its own stream indexes.
int readThroughSource(Context* ctx, AVPacket* packet);
// The master asks for the seek; every sink waits until the source has done it.
int seekThroughSource(Context* ctx, int64_t targetMs);
// The interrupt callback of the engine's own inputs.
AVIOInterruptCB engineInterrupt(HlsHandle* handle);

// Control operations behind the exports.
int requestSeek(Context* ctx, int64_t positionMs, int32_t accurate);
int64_t cacheDuration(Context* ctx);
int stopCache(Context* ctx, int64_t* positionOut, int32_t force);

}  // namespace vel::hls
