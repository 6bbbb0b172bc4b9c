// A private copy of the HLS VOD fixture with playlists of our own over its
// segments: one with a discontinuity, one whose second segment answers 403,
// and lessons whose video codec changes at a discontinuity.
#pragma once

#include <kelvo_testing/temporary_directory.h>

#include <filesystem>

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
    // 352x288 HEVC, each half cut by the ffmpeg command with its own sound and
    // time stamps (the demuxer goes on taking the stream for H.264).
    static constexpr const char* kCodecChange = "/codec-change.m3u8";
    // The same with MPEG-2 video after the discontinuity.
    static constexpr const char* kCodecUnknown = "/codec-unknown.m3u8";
    static constexpr int kCodecChangeSegments = 3;

private:
    void writeCodecChanges();

    kelvo::testing::TemporaryDirectory dir_{"engine-hls"};
};

}  // namespace vel::test
