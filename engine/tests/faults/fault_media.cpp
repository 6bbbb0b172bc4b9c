// The fault tests' media and peer.
#include "faults/fault_media.h"

#include <kelvo_testing/files.h>
#include <kelvo_testing/fixtures.h>

#include <algorithm>
#include <stdexcept>
#include <thread>

namespace vel::test {
namespace {

// testsrc2 with a 440 Hz tone, H.264 with a key frame every second, AAC.
kelvo::testing::MediaSpec lessonSpec()
{
    return {"lesson-12s",
            "mp4",
            {"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25:duration=12", "-f", "lavfi", "-i",
             "sine=frequency=440:sample_rate=44100:duration=12", "-c:v", "libx264", "-preset", "veryfast", "-pix_fmt",
             "yuv420p", "-g", "25", "-c:a", "aac", "-ac", "2", "-movflags", "+faststart"}};
}

// The same lesson cut into 2 s HLS segments, a key frame at the start of each.
kelvo::testing::MediaSpec hlsLessonSpec()
{
    return {"lesson-12s",
            "m3u8",
            {"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25:duration=12", "-f", "lavfi", "-i",
             "sine=frequency=440:sample_rate=44100:duration=12", "-c:v", "libx264", "-preset", "veryfast", "-pix_fmt",
             "yuv420p", "-g", "50", "-keyint_min", "50", "-sc_threshold", "0", "-c:a", "aac", "-ac", "2", "-f", "hls",
             "-hls_time", "2", "-hls_playlist_type", "vod"}};
}

}  // namespace

FaultMedia::FaultMedia()
{
    // The media files are laid under root() first and the server is made last. hlsVod() names the
    // playlist, so its whole folder is copied to bring the segments along.
    const std::filesystem::path vod = kelvo::testing::hlsVod();
    for (const auto& entry : std::filesystem::directory_iterator(vod.parent_path()))
        std::filesystem::copy_file(entry.path(), root() / entry.path().filename());
    // The + 1 drops the leading slash of the URL path: joined with an absolute path, operator/
    // would throw root() away and name /lesson.mp4 instead.
    std::filesystem::copy_file(kelvo::testing::fixture(lessonSpec()), root() / (kLesson + 1));
    const std::filesystem::path hlsLesson = kelvo::testing::fixture(hlsLessonSpec());
    const std::filesystem::path hlsFolder = root() / std::filesystem::path(kHlsLesson + 1).parent_path();
    std::filesystem::create_directories(hlsFolder);
    for (const auto& entry : std::filesystem::directory_iterator(hlsLesson.parent_path()))
        std::filesystem::copy_file(entry.path(), hlsFolder / entry.path().filename());
    server_ = std::make_unique<kelvo::testing::FaultHttpServer>(root());
}

std::string FaultMedia::segment(int i)
{
    return "/index" + std::to_string(i) + ".ts";
}

std::string FaultMedia::hlsLessonSegment(int i)
{
    return "/hls/lesson-12s" + std::to_string(i) + ".ts";
}

std::string FaultMedia::playlist(const std::vector<std::string>& extinf, const std::string& headLines, bool ended)
{
    std::string text = "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:2\n#EXT-X-MEDIA-SEQUENCE:0\n" + headLines;
    for (size_t i = 0; i < extinf.size(); ++i) {
        // A skipped entry still uses up its number: {"2", "", "2"} lists index0.ts and index2.ts.
        if (extinf[i].empty())
            continue;
        text += "#EXTINF:" + extinf[i] + ",\n" + segment(static_cast<int>(i % kSegments)).substr(1) + "\n";
    }
    return ended ? text + "#EXT-X-ENDLIST\n" : text;
}

// Takes the first "stco" in the file, which relies on the index standing before the media data.
// With the type at byte 1000 and a box size of 336, the range is 996 to 1332, its end not
// included.
std::pair<int64_t, int64_t> FaultMedia::lessonChunkOffsets() const
{
    const std::string bytes = kelvo::testing::readFile(root() / (kLesson + 1));
    const size_t box = bytes.find("stco");
    if (box == std::string::npos || box < 4)
        throw std::runtime_error("the lesson has no chunk offset box");
    // The box size is a big-endian number in the four bytes before the type. Without the uint8_t
    // casts a signed char of 0x80 or more would widen to a negative int and set the higher bits of
    // the result.
    const auto size = static_cast<int64_t>((static_cast<uint8_t>(bytes[box - 4]) << 24) |
                                           (static_cast<uint8_t>(bytes[box - 3]) << 16) |
                                           (static_cast<uint8_t>(bytes[box - 2]) << 8) |
                                           static_cast<uint8_t>(bytes[box - 1]));
    return {static_cast<int64_t>(box) - 4, static_cast<int64_t>(box) - 4 + size};
}

int64_t FaultMedia::lessonSampleDuration() const
{
    const std::string bytes = kelvo::testing::readFile(root() / (kLesson + 1));
    const size_t box = bytes.find("stts");
    // Box type, version and flags, entry count, then the first entry's sample count and duration.
    if (box == std::string::npos || box + 20 > bytes.size())
        throw std::runtime_error("the lesson has no sample duration box");
    return static_cast<int64_t>(box) + 16;
}

int processThreads()
{
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
        (void)entry;
        ++count;
    }
    return count;
}

bool threadsSettleAt(int count, std::chrono::seconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // Fewer threads than `count` also pass. The threads are counted before the clock is looked at,
    // so a process already settled succeeds even with a limit of zero.
    while (processThreads() > count) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

PlayerSettings defaultSettings()
{
    PlayerSettings settings;
    // Writes the default marker over the struct as a run of 32-bit integers, which relies on every
    // field being 32 bits wide.
    std::fill_n(reinterpret_cast<int32_t*>(&settings), sizeof settings / sizeof(int32_t), VELPLAYER_SETTING_DEFAULT);
    return settings;
}

}  // namespace vel::test
