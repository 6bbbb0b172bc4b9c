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

// Fills a temporary folder with playlists and the segments they name. The constructor copies the
// fixture's folder, reads its playlist back as pairs of #EXTINF line and name, and recombines
// those pairs into three playlists. It then has the codec-change lessons encoded, their segments
// copied in under new names and four more playlists written. Every playlist written here starts
// with this header and closes with an end mark. The copies do not overwrite, so each file name in
// the folder has to be unique.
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
    // The #EXTINF line is held until the next address arrives. Other tags and blank lines in
    // between are passed over and do not reach the pairs.
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("#EXTINF", 0) == 0)
            extinf = line;
        else if (!line.empty() && line[0] != '#')
            segments.emplace_back(extinf, line);
    }
    return segments;
}

// A lesson of `seconds` of `size` pictures with the given video options, cut into 2 s HLS segments.
std::filesystem::path hlsLesson(const char* name, const char* size, int seconds, const std::vector<std::string>& video)
{
    const std::string length = std::to_string(seconds);
    std::vector<std::string> args{"-f", "lavfi", "-i",
                                  std::string("testsrc2=size=") + size + ":rate=25:duration=" + length,
                                  "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=" + length};
    // After the two inputs, so that these options apply to the output.
    args.insert(args.end(), video.begin(), video.end());
    for (const char* arg :
         {"-pix_fmt", "yuv420p", "-c:a", "aac", "-ac", "2", "-f", "hls", "-hls_time", "2", "-hls_playlist_type", "vod"})
        args.emplace_back(arg);
    return kelvo::testing::fixture({name, "m3u8", args});
}

// Segment `i` of a lesson made by hlsLesson.
std::filesystem::path segmentOf(const std::filesystem::path& playlist, int i)
{
    // The HLS muxer names segments after the playlist: x.m3u8 with i = 2 gives x2.ts in the same
    // folder.
    return playlist.parent_path() / (playlist.stem().string() + std::to_string(i) + ".ts");
}

}  // namespace

void HlsPlaylists::writeCodecChanges()
{
    // At 25 pictures a second 50 make 2 s, so a key frame stands at each cut and 6 s give the
    // three segments the loop below copies.
    const auto h264 = hlsLesson("h264-hls-6s", "320x240", 6, {"-c:v", "libx264", "-g", "50", "-sc_threshold", "0"});
    // x265's defaults but for the key frame distance (and the fixtures' thread
    // settings, which keep its GOPs as they are).
    const auto hevc =
        hlsLesson("hevc-hls-12s-from-12s", "320x240", 12, {"-c:v", "libx265", "-g", "50", "-output_ts_offset", "12"});
    const auto mpeg2 = hlsLesson("mpeg2-hls-6s", "352x288", 6, {"-c:v", "mpeg2video", "-g", "25"});
    // Skips the run's first three segments, so the first one used starts at 12 + 3 * 2 = 18 s and
    // not with the run's opening picture.
    constexpr int kFirstHevcSegment = 3;
    std::string h264Entries;
    std::string hevcEntries;
    std::string bareEntries;
    std::string mpeg2Entries;
    for (int i = 0; i < kCodecChangeSegments; ++i) {
        const std::string name = std::to_string(i) + ".ts";
        std::filesystem::copy_file(segmentOf(h264, i), root() / ("h264-" + name));
        std::filesystem::copy_file(segmentOf(mpeg2, i), root() / ("mpeg2-" + name));
        const auto hevcMade = segmentOf(hevc, kFirstHevcSegment + i);
        // substr(1) takes off the leading slash. Joined with it, the name would count as an
        // absolute path and replace root().
        std::filesystem::copy_file(hevcMade, root() / hevcSegment(i).substr(1));
        // The same segment with its video, sequence and picture parameter sets taken out.
        const auto bare = kelvo::testing::fixture(
            {"hevc-no-parameter-sets-" + std::to_string(i),
             "ts",
             {"-i", hevcMade.string(), "-map", "0", "-c", "copy", "-copyts", "-muxdelay", "0", "-bsf:v",
              "filter_units=remove_types=32|33|34", "-f", "mpegts"}});
        // Made with -copyts and no mux delay, so the copy keeps the time stamps of the segment it
        // stands in for.
        std::filesystem::copy_file(bare, root() / ("bare-" + name));
        const std::string extinf = "#EXTINF:2.000000,\n";
        h264Entries += extinf + "h264-" + name + "\n";
        hevcEntries += extinf + hevcSegment(i).substr(1) + "\n";
        bareEntries += extinf + "bare-" + name + "\n";
        mpeg2Entries += extinf + "mpeg2-" + name + "\n";
    }
    // The H.264 half is the same in all four playlists; they differ in the tag and in what follows
    // it.
    const std::string head = header(2) + h264Entries;
    const std::string tagged = head + "#EXT-X-DISCONTINUITY\n";
    const std::string end = "#EXT-X-ENDLIST\n";
    // The + 1 steps over the slash of the served path, for the same reason as substr(1) above.
    kelvo::testing::writeFile(root() / (kCodecChange + 1), tagged + hevcEntries + end);
    kelvo::testing::writeFile(root() / (kCodecChangeUntagged + 1), head + hevcEntries + end);
    kelvo::testing::writeFile(root() / (kCodecChangeNoParameterSets + 1), tagged + bareEntries + end);
    kelvo::testing::writeFile(root() / (kCodecUnknown + 1), tagged + mpeg2Entries + end);
}

HlsPlaylists::HlsPlaylists()
{
    const std::filesystem::path vod = kelvo::testing::hlsVod();
    // Copies whatever lies beside the playlist, so its relative segment names hold in the new
    // folder too.
    for (const auto& entry : std::filesystem::directory_iterator(vod.parent_path()))
        std::filesystem::copy_file(entry.path(), root() / entry.path().filename());
    const auto segments = segmentsOf(vod);

    std::string discontinuity = header(2);
    for (int round = 0; round < 2; ++round) {
        if (round == 1)
            discontinuity += "#EXT-X-DISCONTINUITY\n";
        // Both rounds name the same two files, which is what makes the time stamps step back at
        // the tag.
        for (size_t i = 0; i < 2 && i < segments.size(); ++i)
            discontinuity += segments[i].first + "\n" + segments[i].second + "\n";
    }
    kelvo::testing::writeFile(root() / "discontinuity.m3u8", discontinuity + "#EXT-X-ENDLIST\n");

    std::string expired = header(2);
    // The leading slash makes the address count from the server's root, whatever folder the
    // playlist is in.
    for (size_t i = 0; i < segments.size(); ++i)
        expired += segments[i].first + "\n" + (i == 0 ? "" : "/forbidden/") + segments[i].second + "\n";
    kelvo::testing::writeFile(root() / "expired.m3u8", expired + "#EXT-X-ENDLIST\n");

    // A target duration of 10, since no segment may be announced as longer than the target.
    std::string shortened = header(10);
    for (size_t i = 0; i < 2 && i < segments.size(); ++i)
        shortened += "#EXTINF:10.000000,\n" + segments[i].second + "\n";
    kelvo::testing::writeFile(root() / "short.m3u8", shortened + "#EXT-X-ENDLIST\n");
    writeCodecChanges();
}

}  // namespace vel::test
