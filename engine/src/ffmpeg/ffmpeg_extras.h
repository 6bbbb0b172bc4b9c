// What our FFmpeg layer adds to stock FFmpeg for recorded inputs: the extra input
// options, the unrecoverable I/O error, safe protocol and TLS settings, rotation,
// demuxer names and addresses fit for a log line.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

extern "C" {
#include <libavformat/avformat.h>

// The probe entry point recorded inputs are parsed with.
int my_avformat_find_stream_info(AVFormatContext* ctx, AVDictionary** options);
}

namespace vel::ffx {

// Read result of an input that will not recover (HTTP 4xx, e.g. an expired signed address).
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
// of the dictionary and the unrecoverable-error mark of its I/O layer.
class InputExtras {
public:
    // Takes our own options out of `options` and leaves FFmpeg's; adds the TLS checks.
    void takeOptions(AVDictionary** options);
    // Before avformat_open_input: whitelist and the nested-open hook that marks
    // HTTP 4xx answers; clears the mark of an earlier attempt. ctx->opaque is ours.
    void attach(AVFormatContext* ctx, const char* protocols = kRemoteProtocols);

    bool discontinuityFix() const { return discontinuityFix_; }
    int64_t maxCacheFileSize() const { return maxCacheFileSize_; }
    // True once a nested open of this input got an answer that will not change.
    bool unrecoverable() const { return unrecoverable_.load(std::memory_order_acquire); }
    // kUnrecoverableIoError when a read failure of ctx will not recover, else readResult.
    int classify(const AVFormatContext* ctx, int readResult) const;

private:
    static int openNested(AVFormatContext* ctx, AVIOContext** pb, const char* url, int flags,
                          AVDictionary** options);

    bool discontinuityFix_ = false;
    int64_t maxCacheFileSize_ = 0;
    std::atomic<bool> unrecoverable_{false};
    int (*defaultOpen_)(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**) = nullptr;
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
