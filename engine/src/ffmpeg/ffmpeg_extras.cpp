// Our FFmpeg layer over stock FFmpeg 5.1.
#include "ffmpeg/ffmpeg_extras.h"

#include "ffmpeg/hls_segment_timeline.h"
#include "ffmpeg/input_deadline.h"
#include "ffmpeg/part_input.h"
#include "ffmpeg/playlist_guard.h"
#include "foundation/engine_log.h"

extern "C" {
#include <libavutil/base64.h>
#include <libavutil/display.h>
#include <libavutil/mem.h>
#include <libavutil/opt.h>
}

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>

extern "C" int my_avformat_find_stream_info(AVFormatContext* ctx, AVDictionary** options)
{
    return avformat_find_stream_info(ctx, options);
}

namespace vel::ffx {
namespace {

constexpr const char* kTag = "[FfmpegWrap]";

std::mutex gCaMutex;
std::string gCaFile = "/etc/ssl/certs/ca-certificates.crt";

// Options only a reporting layer would read; nothing here reports.
constexpr const char* kReportingOptions[] = {"report_sid", "report_url", "http_report_sid", "use_private_jitter"};
constexpr const char* kKeyOptions[] = {"decryption_key", "decryption_key_Tarn", "decryption_key_vossel"};
// What a nested open needs of the input's own options.
constexpr const char* kNestedOptions[] = {"headers", "referer", "user_agent"};
constexpr char kPlaylistMark[] = "#EXTM3U";
constexpr int kPlaylistMarkLength = sizeof kPlaylistMark - 1;
// Parts of an input (segments, keys) refused one after the other before the
// whole input is taken as refused; parts whose body stopped arriving count
// alike, each having cost a read limit.
constexpr int kPartsRefusedInARow = 3;
constexpr int kPartsStalledInARow = kPartsRefusedInARow;

// The input's own address, as against one of its parts.
bool isInput(const AVFormatContext* ctx, const char* url)
{
    return ctx->url && std::strcmp(ctx->url, url) == 0;
}

bool isHexKey(const char* key)
{
    const size_t length = std::strlen(key);
    if (length == 0 || length % 2 != 0)
        return false;
    for (size_t i = 0; i < length; ++i) {
        if (!std::isxdigit(static_cast<unsigned char>(key[i])))
            return false;
    }
    return true;
}

void addTlsChecks(AVDictionary** options)
{
    av_dict_set(options, "tls_verify", "1", 0);
    av_dict_set(options, "ca_file", trustedCaFile().c_str(), 0);
}

// An address ends at white space, a quote or a bracket in FFmpeg's messages.
bool endsAddress(char c)
{
    return c == '\0' || std::isspace(static_cast<unsigned char>(c)) || c == '\'' || c == '"' || c == ')' ||
           c == ']' || c == '>';
}

void ffmpegLogSink(void* avcl, int level, const char* format, va_list args)
{
    if (level > AV_LOG_INFO)
        return;
    char line[512];
    int printPrefix = 1;
    av_log_format_line2(avcl, level, format, args, line, sizeof line, &printPrefix);
    engineLog(level == AV_LOG_INFO ? 2 : 4, "%s %s \n", "ffmpeg", scrubAddresses(line).c_str());
}

}  // namespace

void setTrustedCaFile(const std::string& path)
{
    std::lock_guard lock(gCaMutex);
    gCaFile = path;
}

std::string trustedCaFile()
{
    std::lock_guard lock(gCaMutex);
    return gCaFile;
}

void InputExtras::takeOptions(AVDictionary** options)
{
    for (const char* name : kReportingOptions)
        av_dict_set(options, name, nullptr, 0);
    av_dict_set(options, "cache_path", nullptr, 0);
    av_dict_set(options, "use_ipv4", nullptr, 0);

    if (const AVDictionaryEntry* fix = av_dict_get(*options, "use_discont_fix", nullptr, 0))
        discontinuityFix_ = std::atoi(fix->value) != 0;
    av_dict_set(options, "use_discont_fix", nullptr, 0);

    // FFmpeg's HLS demuxer sends a persistent connection's next request through
    // the context it opened, which must then stay its own.
    const AVDictionaryEntry* persistent = av_dict_get(*options, "http_persistent", nullptr, 0);
    partsOfTheirOwn_ = persistent && std::atoi(persistent->value) == 0;

    if (const AVDictionaryEntry* size = av_dict_get(*options, "max_cache_filesize", nullptr, 0))
        maxCacheFileSize_ = std::atoll(size->value);
    av_dict_set(options, "max_cache_filesize", nullptr, 0);

    // Stock FFmpeg decrypts with one hex key ("decryption_key"); every flavour of
    // key is passed on as that, and only when it is one.
    std::string key;
    for (const char* name : kKeyOptions) {
        if (const AVDictionaryEntry* entry = av_dict_get(*options, name, nullptr, 0)) {
            if (isHexKey(entry->value))
                key = entry->value;
            else
                engineLog(3, "%s %s is not a hex key, input opened without it\n", kTag, name);
        }
        av_dict_set(options, name, nullptr, 0);
    }
    if (!key.empty())
        av_dict_set(options, "decryption_key", key.c_str(), 0);
    addTlsChecks(options);

    // A read that receives nothing for the idle limit fails; an HTTP input that
    // broke off reconnects at once, and only once, so that a body that stopped
    // arriving costs at most twice the idle limit.
    if (limitReads_) {
        idleLimitUs_ = int64_t{idleLimitMs()} * 1000;
        openReadLimitUs_.store(idleLimitUs_, std::memory_order_release);
        av_dict_set_int(options, "rw_timeout", idleLimitUs_, 0);
        if (av_dict_get(*options, "reconnect", nullptr, 0))
            av_dict_set_int(options, "reconnect_delay_max", 0, 0);
    }
    nestedOptions_.clear();
    for (const char* name : kNestedOptions) {
        if (const AVDictionaryEntry* entry = av_dict_get(*options, name, nullptr, 0))
            nestedOptions_.emplace_back(name, entry->value);
    }
}

void InputExtras::attach(AVFormatContext* ctx, const char* protocols)
{
    unrecoverable_.store(false, std::memory_order_release);
    lostData_.store(false, std::memory_order_release);
    partsRefusedInARow_.store(0, std::memory_order_release);
    partsStalledInARow_.store(0, std::memory_order_release);
    playlists_.clear();
    playlistsWithoutMedia_.store(0, std::memory_order_release);
    mediaPlaylist_.clear();
    severalMediaPlaylists_ = false;
    segmentDurationsUs_.clear();
    av_freep(&ctx->protocol_whitelist);
    ctx->protocol_whitelist = av_strdup(protocols);
    if (ctx->io_open != &InputExtras::openNested) {
        defaultOpen_ = ctx->io_open;
        ctx->io_open = &InputExtras::openNested;
    }
    if (ctx->io_close2 != &InputExtras::closeNested) {
        defaultClose_ = ctx->io_close2;
        ctx->io_close2 = &InputExtras::closeNested;
    }
    ctx->opaque = this;
}

void InputExtras::attemptLasts(uint32_t ms)
{
    if (idleLimitUs_ > 0)
        openReadLimitUs_.store(std::max(idleLimitUs_, int64_t{ms} * 1000), std::memory_order_release);
}

void InputExtras::attemptOver()
{
    openReadLimitUs_.store(idleLimitUs_, std::memory_order_release);
}

void InputExtras::addNestedOptions(AVDictionary** options, bool input) const
{
    // Nested opens (playlist segments, keys) do not inherit the TLS options of the input.
    addTlsChecks(options);
    for (const auto& [name, value] : nestedOptions_)
        av_dict_set(options, name.c_str(), value.c_str(), AV_DICT_DONT_OVERWRITE);
    // FFmpeg's demuxer may pass on a time-out of its own reading (0, none): ours holds.
    if (idleLimitUs_ > 0)
        av_dict_set_int(options, "rw_timeout", input ? openReadLimitUs_.load(std::memory_order_acquire) : idleLimitUs_,
                        0);
}

int InputExtras::openNested(AVFormatContext* ctx, AVIOContext** pb, const char* url, int flags,
                            AVDictionary** options)
{
    auto* self = static_cast<InputExtras*>(ctx->opaque);
    AVDictionary* local = nullptr;
    AVDictionary** nested = options ? options : &local;
    const bool input = isInput(ctx, url);
    self->addNestedOptions(nested, input);
    // What was asked, for opening again; the open takes what it uses out of the dictionary.
    AVDictionary* asked = nullptr;
    av_dict_copy(&asked, *nested, 0);
    int result = self->defaultOpen_(ctx, pb, url, flags, nested);
    av_dict_free(&local);
    if (result >= 0)
        result = self->inspect(ctx, pb, url, flags, asked);
    av_dict_free(&asked);
    if (result >= 0 && self->partsOfTheirOwn_ && !(flags & AVIO_FLAG_WRITE) && !input &&
        std::find(self->playlists_.begin(), self->playlists_.end(), *pb) == self->playlists_.end()) {
        if (AVIOContext* part = wrapPart(*pb))
            *pb = part;
    }
    if (isClientHttpError(result))
        self->refused(ctx, url, result);
    if (result < 0 && result != AVERROR_EXIT)
        self->lostData_.store(true, std::memory_order_release);
    return result;
}

void InputExtras::refused(const AVFormatContext* ctx, const char* url, int code)
{
    const std::string address = addressForLog(url);
    // One lost segment (or its key) costs that part of a lesson, which the demuxer
    // skips; the input itself refused, or several parts with nothing read between
    // them (an expired signed address), will not come back.
    const bool input = isInput(ctx, url);
    const int inARow = partsRefusedInARow_.fetch_add(input ? 0 : 1, std::memory_order_acq_rel) + 1;
    if (input || inARow >= kPartsRefusedInARow) {
        engineLog(3, "%s %s answered %d, the input will not recover\n", kTag, address.c_str(), code);
        unrecoverable_.store(true, std::memory_order_release);
    } else {
        engineLog(3, "%s %s answered %d, that part of the input is skipped\n", kTag, address.c_str(), code);
    }
}

int InputExtras::closeNested(AVFormatContext* ctx, AVIOContext* pb)
{
    auto* self = static_cast<InputExtras*>(ctx->opaque);
    // An error a read left behind (a time-out, a reset, a body that ended early)
    // means the rest of it is missing; an interrupted read is no loss.
    if (pb && pb->error < 0 && pb->error != AVERROR_EXIT) {
        engineLog(3, "%s a nested input broke off: %d\n", kTag, pb->error);
        self->lostData_.store(true, std::memory_order_release);
    }
    const auto playlist = std::find(self->playlists_.begin(), self->playlists_.end(), pb);
    if (playlist != self->playlists_.end())
        self->playlists_.erase(playlist);
    else if (pb)
        self->partClosed(pb->error);
    return self->defaultClose_(ctx, isPart(pb) ? unwrapPart(pb) : pb);
}

void InputExtras::partClosed(int error)
{
    if (error == AVERROR_EXIT)
        return;
    if (error != AVERROR(ETIMEDOUT)) {
        if (error >= 0 && partsStalledInARow_.load(std::memory_order_relaxed) != 0)
            partsStalledInARow_.store(0, std::memory_order_release);
        return;
    }
    // A body that stopped arriving cost a read limit; parts that all stall would
    // cost one each, however long the lesson.
    const int inARow = partsStalledInARow_.fetch_add(1, std::memory_order_acq_rel) + 1;
    if (inARow >= kPartsStalledInARow) {
        engineLog(3, "%s %d parts in a row stopped arriving, the input will not recover\n", kTag, inARow);
        unrecoverable_.store(true, std::memory_order_release);
    }
}

int InputExtras::inspect(AVFormatContext* ctx, AVIOContext** pb, const char* url, int flags,
                         const AVDictionary* asked)
{
    // Written files and byte ranges of a segment are never playlists.
    if ((flags & AVIO_FLAG_WRITE) || av_dict_get(asked, "offset", nullptr, 0))
        return 0;
    unsigned char head[kPlaylistMarkLength];
    const int got = avio_read(*pb, head, kPlaylistMarkLength);
    if (got == kPlaylistMarkLength && std::memcmp(head, kPlaylistMark, kPlaylistMarkLength) == 0)
        return takePlaylist(ctx, pb, url);
    if (avio_seek(*pb, 0, SEEK_SET) == 0)
        return 0;
    // The first bytes came in pieces the buffer did not keep: ask once more.
    engineLog(1, "%s %s opened again after its first bytes\n", kTag, addressForLog(url).c_str());
    defaultClose_(ctx, *pb);
    *pb = nullptr;
    AVDictionary* again = nullptr;
    av_dict_copy(&again, asked, 0);
    const int result = defaultOpen_(ctx, pb, url, flags, &again);
    av_dict_free(&again);
    return result;
}

int InputExtras::takePlaylist(AVFormatContext* ctx, AVIOContext** pb, const char* url)
{
    std::string body(kPlaylistMark);
    std::vector<unsigned char> chunk(64 * 1024);
    int result = 0;
    while (body.size() <= kMaxPlaylistBytes) {
        const int got = avio_read(*pb, chunk.data(), static_cast<int>(chunk.size()));
        if (got == AVERROR_EOF || got == 0)
            break;
        if (got < 0) {
            result = got;
            break;
        }
        body.append(reinterpret_cast<const char*>(chunk.data()), static_cast<size_t>(got));
    }
    std::string location;
    uint8_t* redirected = nullptr;
    if (av_opt_get(*pb, "location", AV_OPT_SEARCH_CHILDREN, &redirected) >= 0 && redirected)
        location = reinterpret_cast<const char*>(redirected);
    av_free(redirected);
    defaultClose_(ctx, *pb);
    *pb = nullptr;
    if (result < 0)
        return result;
    if (body.size() > kMaxPlaylistBytes) {
        engineLog(4, "%s playlist %s is larger than %zu bytes, refused\n", kTag, addressForLog(url).c_str(),
                  kMaxPlaylistBytes);
        return AVERROR_INVALIDDATA;
    }
    const CleanedPlaylist cleaned = cleanPlaylist(body, url, location);
    if (cleaned.clampedDurations)
        durationsClamped_.store(true, std::memory_order_release);
    if (cleaned.droppedEntries || cleaned.clampedDurations || cleaned.markedEnded)
        engineLog(3, "%s playlist %s: %d entries left out, %d durations clamped%s\n", kTag,
                  addressForLog(url).c_str(), cleaned.droppedEntries, cleaned.clampedDurations,
                  cleaned.markedEnded ? ", marked ended (type VOD)" : "");
    if (!cleaned.hasMedia && playlistsWithoutMedia_.fetch_add(1, std::memory_order_acq_rel) >= kMaxPlaylistsWithoutMedia) {
        engineLog(4, "%s playlist %s: more than %d playlists without media, refused\n", kTag,
                  addressForLog(url).c_str(), kMaxPlaylistsWithoutMedia);
        return AVERROR_INVALIDDATA;
    }
    if (cleaned.hasMedia) {
        severalMediaPlaylists_ = severalMediaPlaylists_ || (!mediaPlaylist_.empty() && mediaPlaylist_ != url);
        mediaPlaylist_ = url;
        segmentDurationsUs_ = segmentDurationsUs(cleaned.text);
    }
    // FFmpeg's demuxer reads the checked text from memory, through a data address
    // that its own routines open and close like any other input.
    std::string address = "data:application/vnd.apple.mpegurl;base64,";
    const size_t encodedStart = address.size();
    address.resize(encodedStart + AV_BASE64_SIZE(cleaned.text.size()));
    if (!av_base64_encode(address.data() + encodedStart, static_cast<int>(address.size() - encodedStart),
                          reinterpret_cast<const uint8_t*>(cleaned.text.data()), static_cast<int>(cleaned.text.size())))
        return AVERROR(ENOMEM);
    address.resize(std::strlen(address.c_str()));
    AVDictionary* dataOptions = nullptr;
    av_dict_set(&dataOptions, "protocol_whitelist", "data", 0);
    result = avio_open2(pb, address.c_str(), AVIO_FLAG_READ, &ctx->interrupt_callback, &dataOptions);
    av_dict_free(&dataOptions);
    if (result >= 0)
        playlists_.push_back(*pb);
    return result;
}

const std::vector<int64_t>* InputExtras::segmentTimeline() const
{
    return mediaPlaylist_.empty() || severalMediaPlaylists_ ? nullptr : &segmentDurationsUs_;
}

void InputExtras::mediaRead()
{
    if (partsRefusedInARow_.load(std::memory_order_relaxed) != 0)
        partsRefusedInARow_.store(0, std::memory_order_release);
}

int InputExtras::classify(const AVFormatContext* ctx, int readResult) const
{
    if (readResult >= 0 || readResult == AVERROR_EOF)
        return readResult;
    if (unrecoverable() || isClientHttpError(readResult) || (ctx && ctx->pb && isClientHttpError(ctx->pb->error)))
        return kUnrecoverableIoError;
    return readResult;
}

bool isClientHttpError(int code)
{
    return code == AVERROR_HTTP_BAD_REQUEST || code == AVERROR_HTTP_UNAUTHORIZED || code == AVERROR_HTTP_FORBIDDEN ||
           code == AVERROR_HTTP_NOT_FOUND || code == AVERROR_HTTP_OTHER_4XX;
}

bool isHlsDemuxer(const char* name)
{
    return name && (std::strcmp(name, "hls") == 0 || std::strcmp(name, "hls,applehttp") == 0);
}

bool endedLivePlaylist(const AVFormatContext* ctx, int readResult)
{
    return readResult == AVERROR_EOF && ctx && ctx->iformat && isHlsDemuxer(ctx->iformat->name);
}

int streamRotation(const AVStream* stream)
{
    double theta = 0;
    if (const AVDictionaryEntry* rotate = av_dict_get(stream->metadata, "rotate", nullptr, 0)) {
        theta = std::atof(rotate->value);
    } else {
        const uint8_t* matrix = av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, nullptr);
        if (!matrix)
            return 0;
        // The matrix turns counter-clockwise; "rotate" has always been clockwise.
        theta = -av_display_rotation_get(reinterpret_cast<const int32_t*>(matrix));
        if (std::isnan(theta))
            return 0;
    }
    int degrees = static_cast<int>(std::lround(theta)) % 360;
    if (degrees < 0)
        degrees += 360;
    return degrees;
}

std::string addressForLog(const char* url)
{
    if (!url)
        return "(null)";
    std::string address(url);
    const size_t cut = address.find_first_of("?#");
    if (cut != std::string::npos)
        address.resize(cut);
    const size_t scheme = address.find("://");
    if (scheme != std::string::npos) {
        const size_t hostStart = scheme + 3;
        const size_t pathStart = address.find('/', hostStart);
        const size_t at = address.rfind('@', pathStart == std::string::npos ? address.size() : pathStart);
        if (at != std::string::npos && at >= hostStart)
            address.erase(hostStart, at + 1 - hostStart);
    }
    return address;
}

std::string scrubAddresses(const char* text)
{
    std::string out;
    const char* p = text;
    while (*p) {
        const char* scheme = std::strstr(p, "://");
        if (!scheme) {
            out += p;
            break;
        }
        const char* start = scheme;
        while (start > p && (std::isalnum(static_cast<unsigned char>(start[-1])) || start[-1] == '+' ||
                             start[-1] == '-' || start[-1] == '.'))
            --start;
        out.append(p, start);
        const char* end = scheme + 3;
        while (!endsAddress(*end))
            ++end;
        out += addressForLog(std::string(start, end).c_str());
        p = end;
    }
    return out;
}

void installFfmpegLogSink()
{
    av_log_set_callback(&ffmpegLogSink);
}

}  // namespace vel::ffx
