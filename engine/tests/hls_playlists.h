// A private copy of the HLS VOD fixture with playlists of our own over its
// segments: one with a discontinuity, one whose second segment answers 403,
// and lessons whose video codec changes at a discontinuity.
#pragma once

#include <kelvo_testing/temporary_directory.h>

#include <filesystem>
#include <string>

namespace vel::test {

class HlsPlaylists {
public:
    HlsPlaylists();

    // Serve this folder; the playlists below are relative to it.
    const std::filesystem::path& root() const { return dir_.path(); }

    static constexpr const char* kVod = "/index.m3u8";  // the fixture's own: 10 s
    // Segments 0 and 1, a discontinuity, then segments 0 and 1 again: 8 s whose
    // timestamps step back 4 s half-way.
    static constexpr const char* kDiscontinuity = "/discontinuity.m3u8";
    // Segment 0, then every further segment under /forbidden/ (403, an expired signature).
    static constexpr const char* kExpired = "/expired.m3u8";
    // Segments 0 and 1 announced as 10 s each: the input ends 16 s before its duration.
    static constexpr const char* kShort = "/short.m3u8";
    // Three 2 s segments of 320x240 H.264, then at a discontinuity three of
    // 320x240 HEVC as x265 makes it by default (open GOP: only a run's first
    // segment starts with an IDR picture, these start with CRA pictures), each
    // half cut by the ffmpeg command with its own sound. The HEVC segments are
    // the fourth to sixth of a 12 s run whose time stamps start at 12 s, so the
    // clock leaps from 6 s to 18 s at the change (the demuxer goes on taking
    // the stream for H.264).
    static constexpr const char* kCodecChange = "/codec-change.m3u8";
    // The same without the discontinuity tag.
    static constexpr const char* kCodecChangeUntagged = "/codec-change-untagged.m3u8";
    // The same with the HEVC segments' parameter sets taken out: 6 s that no decoder can start on.
    static constexpr const char* kCodecChangeNoParameterSets = "/codec-change-no-parameter-sets.m3u8";
    // The same with MPEG-2 video after the discontinuity.
    static constexpr const char* kCodecUnknown = "/codec-unknown.m3u8";
    static constexpr int kCodecChangeSegments = 3;
    // The HEVC segments of kCodecChange, in playlist order.
    static std::string hevcSegment(int i) { return "/hevc-" + std::to_string(i) + ".ts"; }

private:
    void writeCodecChanges();

    kelvo::testing::TemporaryDirectory dir_{"engine-hls"};
};

}  // namespace vel::test
