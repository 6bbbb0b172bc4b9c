// What our FFmpeg layer lets through of an HLS playlist before FFmpeg's demuxer
// parses it: entries that name their own playlist and segments of impossible
// duration are left out, absurd durations are clamped to what the engine's
// fields hold, a playlist of type VOD (which never changes) is marked ended,
// and after a redirect every address is made absolute.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vel::ffx {

// The largest playlist body accepted: a two-hour lesson of 2 s segments with
// long signed addresses several times over.
constexpr size_t kMaxPlaylistBytes = 8 * 1024 * 1024;
// Playlists without media one input may fetch: any real nesting of master
// playlists fits, a playlist that names itself (directly or through others) does not.
constexpr int kMaxPlaylistsWithoutMedia = 8;
// The longest segment duration kept: what a 32-bit signed millisecond field holds.
constexpr double kMaxSegmentSeconds = 2147483.0;

struct CleanedPlaylist {
    std::string text;
    bool hasMedia = false;      // at least one segment is left
    int droppedEntries = 0;     // segments of impossible duration, entries naming the playlist itself
    int clampedDurations = 0;
    bool markedEnded = false;
};

// `url` is the address that was asked for, `location` the one the body came
// from (another one after a redirect).
CleanedPlaylist cleanPlaylist(std::string_view body, const std::string& url, const std::string& location);

// The absolute address of `reference` in a document at `base` (relative
// paths, absolute paths, other hosts, queries; dot segments removed).
std::string resolveUrl(const std::string& base, const std::string& reference);

}  // namespace vel::ffx
