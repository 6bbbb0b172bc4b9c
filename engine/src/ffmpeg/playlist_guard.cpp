// Playlist guard.
#include "ffmpeg/playlist_guard.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace vel::ffx {
namespace {

bool startsWith(std::string_view text, std::string_view prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}

// A newline at the very end adds no empty last line, while blank lines inside the body are kept:
// "a\r\n\r\nb\n" gives "a", "" and "b".
std::vector<std::string> splitLines(std::string_view body)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < body.size()) {
        size_t end = body.find('\n', start);
        if (end == std::string_view::npos)
            end = body.size();
        std::string line(body.substr(start, end - start));
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(std::move(line));
        start = end + 1;
    }
    return lines;
}

// The path with "." and ".." segments resolved (RFC 3986, 5.2.4).
std::string removeDotSegments(const std::string& path)
{
    std::vector<std::string> kept;
    size_t start = 0;
    const bool absolute = !path.empty() && path.front() == '/';
    if (absolute)
        start = 1;
    bool trailingSlash = false;
    // The bound is inclusive so that a path ending in a slash yields a last, empty segment and
    // keeps its slash: "/a/" splits into "a" and "", which join to "/a/" again.
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        const std::string segment = path.substr(start, end - start);
        // Only a dot segment in last place sets this. "/a/b/.." names the directory, so it must
        // come out as "/a/" and not "/a".
        trailingSlash = end == path.size() && (segment == "." || segment == "..");
        if (segment == "..") {
            // A ".." with nothing left to remove is ignored, so "/../x" becomes "/x".
            if (!kept.empty())
                kept.pop_back();
        } else if (segment != ".") {
            kept.push_back(segment);
        }
        start = end + 1;
    }
    std::string out = absolute ? "/" : "";
    for (size_t i = 0; i < kept.size(); ++i) {
        if (i > 0)
            out += '/';
        out += kept[i];
    }
    if (trailingSlash && (out.empty() || out.back() != '/'))
        out += '/';
    return out;
}

bool hasScheme(const std::string& reference)
{
    const size_t colon = reference.find(':');
    // The colon must come before any slash, query or fragment: "a/b:c" is a relative path. Without
    // those characters the search gives npos, which is larger than any position, so "data:x"
    // passes.
    return colon != std::string::npos && colon > 0 && reference.find_first_of("/?#") > colon;
}

// "URI=" attribute of a tag line: the quoted value's position, or npos.
size_t uriAttribute(const std::string& line, size_t& length)
{
    const size_t at = line.find("URI=\"");
    if (at == std::string::npos)
        return std::string::npos;
    const size_t start = at + 5;
    const size_t end = line.find('"', start);
    if (end == std::string::npos)
        return std::string::npos;
    length = end - start;
    return start;
}

}  // namespace

std::string resolveUrl(const std::string& base, const std::string& reference)
{
    if (reference.empty())
        return base;
    if (hasScheme(reference))
        return reference;
    const size_t schemeEnd = base.find("://");
    const std::string scheme = schemeEnd == std::string::npos ? "" : base.substr(0, schemeEnd);
    const size_t authorityStart = schemeEnd == std::string::npos ? 0 : schemeEnd + 3;
    const size_t pathStart = base.find_first_of("/?#", authorityStart);
    const std::string origin = base.substr(0, pathStart == std::string::npos ? base.size() : pathStart);
    std::string basePath;
    // Without a query or fragment the count is still larger than what remains, and substr stops at
    // the end of the base.
    if (pathStart != std::string::npos && base[pathStart] == '/')
        basePath = base.substr(pathStart, base.find_first_of("?#", pathStart) - pathStart);
    const std::string baseNoFragment = base.substr(0, base.find('#'));

    if (startsWith(reference, "//"))
        return scheme + ":" + reference;
    if (reference.front() == '#')
        return baseNoFragment + reference;
    if (reference.front() == '?')
        return origin + (basePath.empty() ? "/" : basePath) + reference;
    // The query and fragment are split off first, so that slashes and dots inside them are not
    // resolved as path segments.
    const size_t tail = reference.find_first_of("?#");
    const std::string refPath = reference.substr(0, tail);
    const std::string refTail = tail == std::string::npos ? "" : reference.substr(tail);
    if (reference.front() == '/')
        return origin + removeDotSegments(refPath) + refTail;
    const size_t slash = basePath.rfind('/');
    const std::string directory = slash == std::string::npos ? "/" : basePath.substr(0, slash + 1);
    return origin + removeDotSegments(directory + refPath) + refTail;
}

// Makes one pass over the lines, building the kept ones in out. A tag and its address are on
// separate lines, so the pending flags and variantLine carry the decision about a tag forward to
// the next address line.
CleanedPlaylist cleanPlaylist(std::string_view body, const std::string& url, const std::string& location)
{
    CleanedPlaylist cleaned;
    const std::string base = location.empty() ? url : location;
    const bool redirected = base != url;
    const std::string self = resolveUrl(base, "");
    // After a redirect a playlist can name itself by either address, so both are compared. The
    // match is on the exact string: the same path with another query counts as a different
    // playlist.
    const auto namesItself = [&](const std::string& reference) {
        const std::string target = resolveUrl(base, reference);
        return target == self || target == url;
    };
    const auto absolute = [&](const std::string& reference) {
        // Without a redirect the references stay as written. After one they have to be resolved
        // here against the address the body came from, or they could be resolved against the one
        // first asked for.
        return redirected ? resolveUrl(base, reference) : reference;
    };

    std::vector<std::string> out;
    bool segmentPending = false;  // a kept #EXTINF waits for its address
    bool dropPending = false;     // a left-out #EXTINF: its address goes too
    size_t variantLine = std::string::npos;
    bool ended = false;
    bool vod = false;
    for (std::string& line : splitLines(body)) {
        // Blank lines leave the pending state alone, so a tag still finds its address across them.
        if (line.empty()) {
            out.push_back(std::move(line));
            continue;
        }
        if (line.front() != '#') {
            if (dropPending) {
                dropPending = false;
                continue;
            }
            if (variantLine != std::string::npos) {
                if (namesItself(line)) {
                    // Takes back the variant's tag, which was kept before its address was known.
                    // Lines have only been appended since, so the index still points at it.
                    out.erase(out.begin() + static_cast<std::ptrdiff_t>(variantLine));
                    ++cleaned.droppedEntries;
                    variantLine = std::string::npos;
                    continue;
                }
                // This address has used up the tag. Were the index kept, a later address naming
                // the playlist could erase the wrong line.
                variantLine = std::string::npos;
            }
            // Media counts only once an address follows, so a lone #EXTINF does not set hasMedia.
            if (segmentPending) {
                cleaned.hasMedia = true;
                segmentPending = false;
            }
            out.push_back(absolute(line));
            continue;
        }
        if (startsWith(line, "#EXTINF:")) {
            const char* value = line.c_str() + 8;
            char* end = nullptr;
            const double seconds = std::strtod(value, &end);
            // strtod also accepts "nan" and "inf" and turns an overflowing number into infinity,
            // hence the finite check. "#EXTINF:-1," and "#EXTINF:,x" are dropped, a duration of 0
            // is kept.
            if (end == value || !std::isfinite(seconds) || seconds < 0) {
                // No segment can last a negative or unknown time: the entry is left out.
                ++cleaned.droppedEntries;
                dropPending = true;
                segmentPending = false;
                continue;
            }
            if (seconds > kMaxSegmentSeconds) {
                char clamped[32];
                std::snprintf(clamped, sizeof clamped, "%.3f", kMaxSegmentSeconds);
                // The rest of the line, from the comma on, is preserved: "#EXTINF:9999999,x"
                // becomes "#EXTINF:2147483.000,x". The pointer end looks into line itself, which
                // works because the new string is complete before it is assigned.
                line = std::string("#EXTINF:") + clamped + end;
                ++cleaned.clampedDurations;
            }
            dropPending = false;
            segmentPending = true;
            out.push_back(std::move(line));
            continue;
        }
        // The byte range belongs to the segment left out. Other tags in between are kept, since a
        // key or a discontinuity also affects the segments that follow.
        if (dropPending && startsWith(line, "#EXT-X-BYTERANGE:"))
            continue;
        if (startsWith(line, "#EXT-X-STREAM-INF:")) {
            // The index this tag gets when it is pushed at the end of this pass of the loop.
            variantLine = out.size();
        } else if (startsWith(line, "#EXT-X-ENDLIST")) {
            ended = true;
        } else if (line == "#EXT-X-PLAYLIST-TYPE:VOD") {
            vod = true;
        }
        size_t length = 0;
        const size_t uri = uriAttribute(line, length);
        if (uri != std::string::npos) {
            const std::string reference = line.substr(uri, length);
            // Only these two tags are dropped for naming the playlist. The URI of any other tag,
            // such as a key, is at most made absolute.
            const bool rendition = startsWith(line, "#EXT-X-MEDIA:") || startsWith(line, "#EXT-X-I-FRAME-STREAM-INF:");
            if (rendition && namesItself(reference)) {
                ++cleaned.droppedEntries;
                continue;
            }
            line.replace(uri, length, absolute(reference));
        }
        out.push_back(std::move(line));
    }
    // Without the end tag a player treats the playlist as live and keeps reloading it.
    if (vod && !ended) {
        // A recording's playlist that says it will not change is complete as it stands.
        out.emplace_back("#EXT-X-ENDLIST");
        cleaned.markedEnded = true;
    }
    for (const std::string& line : out) {
        cleaned.text += line;
        cleaned.text += '\n';
    }
    return cleaned;
}

}  // namespace vel::ffx
