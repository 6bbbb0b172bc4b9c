// Our FFmpeg layer over stock FFmpeg 5.1.
#include "ffmpeg/ffmpeg_extras.h"

#include "foundation/engine_log.h"

extern "C" {
#include <libavutil/display.h>
}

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
}

void InputExtras::attach(AVFormatContext* ctx, const char* protocols)
{
    unrecoverable_.store(false, std::memory_order_release);
    av_freep(&ctx->protocol_whitelist);
    ctx->protocol_whitelist = av_strdup(protocols);
    if (ctx->io_open != &InputExtras::openNested) {
        defaultOpen_ = ctx->io_open;
        ctx->io_open = &InputExtras::openNested;
    }
    ctx->opaque = this;
}

int InputExtras::openNested(AVFormatContext* ctx, AVIOContext** pb, const char* url, int flags,
                            AVDictionary** options)
{
    auto* self = static_cast<InputExtras*>(ctx->opaque);
    AVDictionary* local = nullptr;
    AVDictionary** nested = options ? options : &local;
    // Nested opens (playlist segments, keys) do not inherit the TLS options of the input.
    addTlsChecks(nested);
    const int result = self->defaultOpen_(ctx, pb, url, flags, nested);
    av_dict_free(&local);
    if (isClientHttpError(result)) {
        engineLog(3, "%s %s answered %d, the input will not recover\n", kTag, addressForLog(url).c_str(), result);
        self->unrecoverable_.store(true, std::memory_order_release);
    }
    return result;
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
