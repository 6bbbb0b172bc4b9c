// Where FFmpeg's HLS demuxer lands a seek: the segment times of a media
// playlist as it reads them, and a seek that starts reading at the beginning
// of a segment whatever its pictures are flagged.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
}

namespace vel::ffx {

// The durations of a media playlist's segments in microseconds, in playlist
// order, as the demuxer parses them (each at least 1 ms).
std::vector<int64_t> segmentDurationsUs(std::string_view playlist);

// The segment that holds `offsetUs` from the playlist's start: its index and
// where it starts; none before the start or after the end, as the demuxer answers.
struct SegmentPlace {
    size_t index;
    int64_t startUs;
};
std::optional<SegmentPlace> segmentAt(const std::vector<int64_t>& durationsUs, int64_t offsetUs);

// A seek on the default (video) stream with AVSEEK_FLAG_ANY that makes the
// demuxer start where its own backward seek to `timestampUs` starts, at the
// beginning of the segment, and hand on every packet from there; its own seek
// drops packets until the video's parser flags one key, which a parser of
// another codec may never do. `firstDtsUs` is the first time stamp the input
// gave (the demuxer counts the playlist's time from it).
struct SegmentSeek {
    int stream;
    int64_t timestamp;  // in the stream's time base
    int64_t segmentStartUs;  // on the input's clock: where the segment's media should begin
};
std::optional<SegmentSeek> segmentSeek(const AVFormatContext* input, const std::vector<int64_t>& durationsUs,
                                       int64_t firstDtsUs, int64_t timestampUs);

}  // namespace vel::ffx
