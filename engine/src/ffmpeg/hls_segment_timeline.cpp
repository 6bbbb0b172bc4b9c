// HLS segment timeline.
#include "ffmpeg/hls_segment_timeline.h"

extern "C" {
#include <libavutil/mathematics.h>
}

#include <cctype>
#include <cstdlib>
#include <string>

namespace vel::ffx {
namespace {

constexpr int64_t kShortestSegmentUs = 1000;

}  // namespace

std::vector<int64_t> segmentDurationsUs(std::string_view playlist)
{
    std::vector<int64_t> durations;
    bool segmentPending = false;
    int64_t duration = 0;
    size_t start = 0;
    while (start < playlist.size()) {
        // Lines end as the demuxer ends them, and lose their trailing blanks.
        size_t end = playlist.find_first_of(std::string_view("\n\r\0", 3), start);
        if (end == std::string_view::npos)
            end = playlist.size();
        std::string line(playlist.substr(start, end - start));
        start = end + 1;
        while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back())))
            line.pop_back();
        if (line.rfind("#EXTINF:", 0) == 0) {
            segmentPending = true;
            // The demuxer's own arithmetic, truncation included.
            duration = static_cast<int64_t>(std::atof(line.c_str() + 8) * AV_TIME_BASE);
        } else if (!line.empty() && line.front() != '#' && segmentPending) {
            durations.push_back(duration < kShortestSegmentUs ? kShortestSegmentUs : duration);
            segmentPending = false;
        }
    }
    return durations;
}

std::optional<SegmentPlace> segmentAt(const std::vector<int64_t>& durationsUs, int64_t offsetUs)
{
    if (offsetUs < 0)
        return std::nullopt;
    int64_t startUs = 0;
    for (size_t i = 0; i < durationsUs.size(); ++i) {
        if (startUs + durationsUs[i] - offsetUs > 0)
            return SegmentPlace{i, startUs};
        startUs += durationsUs[i];
    }
    return std::nullopt;
}

std::optional<SegmentSeek> segmentSeek(const AVFormatContext* input, const std::vector<int64_t>& durationsUs,
                                       int64_t firstDtsUs, int64_t timestampUs)
{
    // The stream av_seek_frame picks for stream -1; only a video stream's seek is moved to its segment's start.
    const int stream = av_find_default_stream_index(const_cast<AVFormatContext*>(input));
    if (stream < 0 || input->streams[stream]->codecpar->codec_type != AVMEDIA_TYPE_VIDEO)
        return std::nullopt;
    const AVRational timeBase = input->streams[stream]->time_base;
    // The demuxer reads a stream time back as microseconds over the base's denominator alone.
    if (timeBase.num != 1 || timeBase.den <= 0)
        return std::nullopt;
    // The round trip of the time through the stream's time base, as av_seek_frame and the demuxer make it.
    const int64_t ticks = av_rescale(timestampUs, timeBase.den, AV_TIME_BASE * int64_t{timeBase.num});
    const int64_t seekUs = av_rescale_rnd(ticks, AV_TIME_BASE, timeBase.den, AV_ROUND_DOWN);
    if (input->duration > 0 && input->duration < seekUs - firstDtsUs)
        return std::nullopt;
    const auto place = segmentAt(durationsUs, seekUs - firstDtsUs);
    if (!place)
        return std::nullopt;
    const int64_t startUs = firstDtsUs + place->startUs;
    return SegmentSeek{stream, av_rescale_rnd(startUs, timeBase.den, AV_TIME_BASE, AV_ROUND_UP), startUs};
}

}  // namespace vel::ffx
