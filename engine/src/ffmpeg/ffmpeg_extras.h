// What our FFmpeg layer adds to stock FFmpeg for recorded inputs: the extra input
// options, the unrecoverable I/O error, safe protocol and TLS settings, time
// limits on reads, checked playlists, rotation, demuxer names and addresses fit
// for a log line.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>

// The probe entry point recorded inputs are parsed with.
int my_avformat_find_stream_info(AVFormatContext* ctx, AVDictionary** options);
}

namespace vel::ffx {

// Read result of an input that will not recover (HTTP 4xx on the input itself or
// on several of its parts in a row, e.g. an expired signed address).
constexpr int kUnrecoverableIoError = -58012;

// Protocols an address from the backend may use: network and HLS/crypto only,
// never local files, pipes or concatenations of local paths.
constexpr const char* kRemoteProtocols = "http,https,tcp,tls,crypto,hls,httpproxy";
// A live address may also be RTMP (plain, TLS, tunnelled, encrypted) or RTSP
// with its RTP transports; still no local files, pipes or concatenations.
constexpr const char* kLiveProtocols =
    "http,https,tcp,tls,crypto,hls,httpproxy,rtmp,rtmps,rtmpt,rtmpts,rtmpe,rtmpte,ffrtmpcrypt,ffrtmphttp,"
    "rtsp,rtsps,rtp,srtp,udp";

// The certificate authorities TLS peers are checked against (the system's by default).
void setTrustedCaFile(const std::string& path);
std::string trustedCaFile();

// State of one input that our code honours beside FFmpeg: the options taken out
// of the dictionary, the unrecoverable-error and lost-data marks of its I/O
// layer, and the playlists it fetched.
class InputExtras {
public:
    // With `limitReads`, every read of the input and of what it opens fails
    // after the idle limit without data; a reader that limits its reads through
    // its interrupt callback goes without.
    explicit InputExtras(bool limitReads = true) : limitReads_(limitReads) {}

    // Takes our own options out of `options` and leaves FFmpeg's; adds the TLS
    // checks and the idle limit on reads (with an HTTP reconnect that gives up
    // within about the same time).
    void takeOptions(AVDictionary** options);
    // Before avformat_open_input: whitelist and the hooks on every open of the
    // input and of what it opens (playlists, segments, keys); clears the marks
    // of an earlier attempt. ctx->opaque is ours.
    void attach(AVFormatContext* ctx, const char* protocols = kRemoteProtocols);
    // An open attempt that may last `ms` begins: the input's own open may wait
    // that long for data (never less than the idle limit), so that a server
    // slower than the idle limit is still answered within the attempt, whose
    // deadline ends it; the connection it opens keeps that limit. Its parts
    // (segments, keys) wait the idle limit, and after attemptOver() the input's
    // next opens do too.
    void attemptLasts(uint32_t ms);
    void attemptOver();

    bool discontinuityFix() const { return discontinuityFix_; }
    int64_t maxCacheFileSize() const { return maxCacheFileSize_; }
    // True once the input, or several of its parts in a row, got an answer that
    // will not change, or several parts in a row stopped arriving.
    bool unrecoverable() const { return unrecoverable_.load(std::memory_order_acquire); }
    // True once something the input opened (a segment, a key, a playlist) could
    // not be opened or broke off while it was read: media is missing.
    bool lostData() const { return lostData_.load(std::memory_order_acquire); }
    // True once a playlist of this input had absurd segment durations cut down:
    // its total duration says nothing about where the media ends.
    bool durationsClamped() const { return durationsClamped_.load(std::memory_order_acquire); }
    // The segment durations of the one media playlist the input read (its
    // latest version), as FFmpeg's demuxer takes them; null when it read none
    // or several (variants). Only on the thread that reads the input.
    const std::vector<int64_t>* segmentTimeline() const;
    // A packet was read from the input: the parts refused before it were gaps, not its end.
    void mediaRead();
    // kUnrecoverableIoError when a read failure of ctx will not recover, else readResult.
    int classify(const AVFormatContext* ctx, int readResult) const;

private:
    using OpenFn = int (*)(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**);
    using CloseFn = int (*)(AVFormatContext*, AVIOContext*);

    static int openNested(AVFormatContext* ctx, AVIOContext** pb, const char* url, int flags,
                          AVDictionary** options);
    static int closeNested(AVFormatContext* ctx, AVIOContext* pb);
    // A body that begins as a playlist is read whole and handed on checked.
    int inspect(AVFormatContext* ctx, AVIOContext** pb, const char* url, int flags, const AVDictionary* asked);
    int takePlaylist(AVFormatContext* ctx, AVIOContext** pb, const char* url);
    // `input`: the open is of the input's own address, not of one of its parts.
    void addNestedOptions(AVDictionary** options, bool input) const;
    // A nested open answered with an HTTP client error.
    void refused(const AVFormatContext* ctx, const char* url, int code);
    // A part of the input (not a playlist) was closed after its reads ended with `error`.
    void partClosed(int error);

    const bool limitReads_;
    bool discontinuityFix_ = false;
    // Parts are opened on connections of their own (no persistent HTTP
    // connection): each is read through a context of ours that fails once.
    bool partsOfTheirOwn_ = false;
    int64_t maxCacheFileSize_ = 0;
    int64_t idleLimitUs_ = 0;
    // The read limit handed to the input's own open: the idle limit, or an open attempt's own.
    std::atomic<int64_t> openReadLimitUs_{0};
    // What every nested open carries, whatever FFmpeg's demuxer passes on.
    std::vector<std::pair<std::string, std::string>> nestedOptions_;
    std::atomic<bool> unrecoverable_{false};
    std::atomic<bool> lostData_{false};
    std::atomic<int> partsRefusedInARow_{0};
    // Parts whose body stopped arriving, with no part read to its end between them.
    std::atomic<int> partsStalledInARow_{0};
    // The checked playlists handed to FFmpeg: their close says nothing about the media.
    // Used only on the thread that reads the input (FFmpeg opens and closes there).
    std::vector<const AVIOContext*> playlists_;
    std::atomic<bool> durationsClamped_{false};
    std::atomic<int> playlistsWithoutMedia_{0};
    // The media playlist read (by its address) and its segment durations; on the reading thread only.
    std::string mediaPlaylist_;
    bool severalMediaPlaylists_ = false;
    std::vector<int64_t> segmentDurationsUs_;
    OpenFn defaultOpen_ = nullptr;
    CloseFn defaultClose_ = nullptr;
};

// True for an HTTP 4xx error code of FFmpeg.
bool isClientHttpError(int code);
// The HLS demuxer's name: "hls,applehttp" in older builds, "hls" in ours.
bool isHlsDemuxer(const char* name);
// A live HLS playlist that gained its end mark reads to the end of file.
bool endedLivePlaylist(const AVFormatContext* ctx, int readResult);
// Clockwise rotation in degrees [0, 360) from the "rotate" tag or the display matrix.
int streamRotation(const AVStream* stream);

// "scheme://host/path" of an address: no user, query string or fragment.
std::string addressForLog(const char* url);
// Rewrites every address inside a text as addressForLog does.
std::string scrubAddresses(const char* text);

// Routes FFmpeg's own information, warnings and errors into the engine log,
// with addresses scrubbed. Process-wide; installing it again changes nothing.
void installFfmpegLogSink();

}  // namespace vel::ffx
