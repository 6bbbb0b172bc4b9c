// The reader of a live address (RTMP, HTTP-FLV, RTSP, live HLS, ...): opens it,
// configures the player's audio and video paths from what it finds, hands the
// packets to the player, reopens a broken input and reports the end of the stream.
#pragma once

#include "ffmpeg/ffmpeg_extras.h"
#include "ffmpeg/input_deadline.h"
#include "foundation/comn_thread.h"
#include "live/annexb_filter.h"
#include "live/audio_stream_copy.h"
#include "player/live_source.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

extern "C" {
#include <libavformat/avformat.h>
}

namespace vel {

class Velplayer;

class FfmpegWrap : public comn::Thread, public LiveSource {
public:
    // The address field holds this many bytes, the terminating zero included.
    static constexpr size_t kUrlCapacity = 2048;
    // Null (with a log line) for a missing address or one that does not fit the field.
    static std::unique_ptr<FfmpegWrap> create(Velplayer& player, const char* url);
    ~FfmpegWrap() override;

    bool start() override;
    void close() override;
    void setDecryptKey(const char* key, int32_t keyType) override;

protected:
    int run() override;

private:
    FfmpegWrap(Velplayer& player, std::string url);

    static int interrupt(void* opaque);
    bool allocInput();
    AVDictionary* inputOptions(Velplayer& player);
    void applyFastProbe(Velplayer& player);
    // One open attempt; true when the input opened.
    bool openInput(Velplayer& player);
    void afterRead(Velplayer& player, int result);
    void reconnect(Velplayer& player);
    void paceAttempts(Velplayer& player, uint32_t attemptStart);

    // The probe and read loop of one opened input; FFmpeg's read result, 0 or -1.
    int readInput(Velplayer& player);
    bool configureAudio(Velplayer& player, int index);
    bool configureVideo(Velplayer& player, int index);
    void handVideo(Velplayer& player, AVPacket* packet);
    void handAudio(Velplayer& player, const AVPacket* packet);
    bool lagging(Velplayer& player);
    bool wantsAudio(Velplayer& player) const;
    bool wantsVideo(Velplayer& player) const;

    bool openTimeoutApplies(int32_t openTimeout) const
    {
        return openTimeout != 0 && attempts_.load(std::memory_order_acquire) < 3;
    }
    // The idle limit from now: before the probe and before every packet read.
    void refreshDeadline() { deadline_.start(ffx::idleLimitMs()); }

    const std::string url_;
    // Null once closed; read by the interrupt callback on the reader's thread.
    std::atomic<Velplayer*> player_;
    // Serialises start and close.
    std::mutex readerLock_;
    std::atomic<bool> started_{false};
    std::atomic<bool> abort_{false};
    bool networkStarted_ = false;

    std::mutex keyMutex_;
    std::string key_;
    int32_t keyType_ = 0;

    // The reader's thread only (and the destructor, after it ended).
    AVFormatContext* input_ = nullptr;
    // Its reads are limited by the interrupt callback's idle rule.
    ffx::InputExtras extras_{false};
    AnnexbFilter annexb_;
    AudioStreamCopy audioStream_;
    bool idle_ = false;
    // Reader thread only: an open succeeded once; a refused first connection was reported.
    bool opened_ = false;
    bool refusalReported_ = false;
    std::atomic<int32_t> attempts_{0};
    // Every open attempt and every read runs under it; the interrupt callback asks it.
    ffx::InputDeadline deadline_;

    // Per read loop.
    int audioIndex_ = -1;
    int videoIndex_ = -1;
    AVRational audioTimeBase_{0, 1};
    AVRational videoTimeBase_{0, 1};
    bool videoStarted_ = false;
    int32_t audioSequence_ = 0;
    int32_t videoSequence_ = 0;
};

}  // namespace vel
