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

}  // namespace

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
}

}  // namespace vel::test
