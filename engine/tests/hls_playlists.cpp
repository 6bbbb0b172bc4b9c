// Playlists over the HLS VOD fixture.
#include "hls_playlists.h"

#include <kelvo_testing/files.h>
#include <kelvo_testing/fixtures.h>

#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace vel::test {
namespace {

std::string header(int targetDuration)
{
    return "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:" + std::to_string(targetDuration) +
           "\n#EXT-X-MEDIA-SEQUENCE:0\n#EXT-X-PLAYLIST-TYPE:VOD\n";
}

// (#EXTINF line, segment name) of the fixture's playlist.
std::vector<std::pair<std::string, std::string>> segmentsOf(const std::filesystem::path& playlist)
{
    std::vector<std::pair<std::string, std::string>> segments;
    std::istringstream lines(kelvo::testing::readFile(playlist));
    std::string extinf;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("#EXTINF", 0) == 0)
            extinf = line;
        else if (!line.empty() && line[0] != '#')
            segments.emplace_back(extinf, line);
    }
    return segments;
}

// A 6 s lesson of `size` pictures with the given video options, cut into 2 s HLS segments.
std::filesystem::path sixSecondLesson(const char* name, const char* size, const std::vector<std::string>& video)
{
    std::vector<std::string> args{"-f", "lavfi", "-i", std::string("testsrc2=size=") + size + ":rate=25:duration=6",
                                  "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=6"};
    args.insert(args.end(), video.begin(), video.end());
    for (const char* arg :
         {"-pix_fmt", "yuv420p", "-c:a", "aac", "-ac", "2", "-f", "hls", "-hls_time", "2", "-hls_playlist_type", "vod"})
        args.emplace_back(arg);
    return kelvo::testing::fixture({name, "m3u8", args});
}

}  // namespace

void HlsPlaylists::writeCodecChanges()
{
    const auto h264 = sixSecondLesson("h264-hls-6s", "320x240", {"-c:v", "libx264", "-g", "50", "-sc_threshold", "0"});
    const auto hevc = sixSecondLesson("hevc-hls-6s", "352x288",
                                      {"-c:v", "libx265", "-preset", "ultrafast", "-x265-params",
                                       "keyint=50:min-keyint=50:scenecut=0"});
    const auto mpeg2 = sixSecondLesson("mpeg2-hls-6s", "352x288", {"-c:v", "mpeg2video", "-g", "25"});
    const auto segments = [&](const std::string& codec, const std::filesystem::path& made) {
        std::string entries;
        for (int i = 0; i < kCodecChangeSegments; ++i) {
            const std::string segment = codec + "-" + std::to_string(i) + ".ts";
            std::filesystem::copy_file(made.parent_path() / (made.stem().string() + std::to_string(i) + ".ts"),
                                       root() / segment);
            entries += "#EXTINF:2.000000,\n" + segment + "\n";
        }
        return entries;
    };
    const std::string head = header(2) + segments("h264", h264) + "#EXT-X-DISCONTINUITY\n";
    kelvo::testing::writeFile(root() / (kCodecChange + 1), head + segments("hevc", hevc) + "#EXT-X-ENDLIST\n");
    kelvo::testing::writeFile(root() / (kCodecUnknown + 1), head + segments("mpeg2", mpeg2) + "#EXT-X-ENDLIST\n");
}

HlsPlaylists::HlsPlaylists()
{
    const std::filesystem::path vod = kelvo::testing::hlsVod();
    for (const auto& entry : std::filesystem::directory_iterator(vod.parent_path()))
        std::filesystem::copy_file(entry.path(), root() / entry.path().filename());
    const auto segments = segmentsOf(vod);

    std::string discontinuity = header(2);
    for (int round = 0; round < 2; ++round) {
        if (round == 1)
            discontinuity += "#EXT-X-DISCONTINUITY\n";
        for (size_t i = 0; i < 2 && i < segments.size(); ++i)
            discontinuity += segments[i].first + "\n" + segments[i].second + "\n";
    }
    kelvo::testing::writeFile(root() / "discontinuity.m3u8", discontinuity + "#EXT-X-ENDLIST\n");

    std::string expired = header(2);
    for (size_t i = 0; i < segments.size(); ++i)
        expired += segments[i].first + "\n" + (i == 0 ? "" : "/forbidden/") + segments[i].second + "\n";
    kelvo::testing::writeFile(root() / "expired.m3u8", expired + "#EXT-X-ENDLIST\n");

    std::string shortened = header(10);
    for (size_t i = 0; i < 2 && i < segments.size(); ++i)
        shortened += "#EXTINF:10.000000,\n" + segments[i].second + "\n";
    kelvo::testing::writeFile(root() / "short.m3u8", shortened + "#EXT-X-ENDLIST\n");
    writeCodecChanges();
}

}  // namespace vel::test
