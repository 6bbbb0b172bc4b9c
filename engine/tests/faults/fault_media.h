// The fault tests' media and peer: the HLS VOD fixture (five 2 s segments) and
// a 12 s MP4 lesson served by a FaultHttpServer, media playlists written over
// the VOD's segments, and what the tests look at around a player (threads).
#pragma once

#include "velplayer_api.h"

#include <kelvo_testing/fault_http_server.h>
#include <kelvo_testing/temporary_directory.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace vel::test {

class FaultMedia {
public:
    FaultMedia();

    kelvo::testing::FaultHttpServer& server() { return *server_; }
    std::string url(const std::string& path) const { return server_->url(path); }
    const std::filesystem::path& root() const { return dir_.path(); }

    static constexpr const char* kVod = "/index.m3u8";     // the fixture's own playlist: 10 s
    static constexpr const char* kLesson = "/lesson.mp4";  // 12 s, 25 fps, index at the front
    static constexpr int kSegments = 5;
    static constexpr int64_t kVodMs = 10000;
    static constexpr int64_t kLessonMs = 12000;
    // "/index<i>.ts".
    static std::string segment(int i);
    // The 12 s lesson as HLS: six 2 s segments, each starting on a key frame.
    static constexpr const char* kHlsLesson = "/hls/lesson-12s.m3u8";
    static constexpr int kHlsLessonSegments = 6;
    // "/hls/lesson-12s<i>.ts".
    static std::string hlsLessonSegment(int i);

    // A media playlist over the VOD's segments: one "#EXTINF:<text>," per entry
    // (an empty text leaves the segment out), the given extra head lines, and
    // the end mark when `ended`.
    static std::string playlist(const std::vector<std::string>& extinf, const std::string& headLines, bool ended);
    // Where the lesson's index keeps the chunk offsets of its first track ("stco" box), as a byte range.
    std::pair<int64_t, int64_t> lessonChunkOffsets() const;
    // Where the lesson's index keeps the sample duration of its first track's
    // first run ("stts" box, first entry): the offset of its 4 bytes.
    int64_t lessonSampleDuration() const;

private:
    kelvo::testing::TemporaryDirectory dir_{"engine-faults"};
    std::unique_ptr<kelvo::testing::FaultHttpServer> server_;
};

// Threads of this process now.
int processThreads();
// Waits until the process runs at most `count` threads; false after `limit`.
bool threadsSettleAt(int count, std::chrono::seconds limit = std::chrono::seconds(20));

// The player settings with every field at its default, as the SDK leaves them.
PlayerSettings defaultSettings();

}  // namespace vel::test
