// Live sources for the reader's tests.
#include "live_media.h"

#include <kelvo_testing/files.h>
#include <kelvo_testing/fixtures.h>
#include <kelvo_testing/ports.h>

namespace vel::test {

using namespace kelvo::testing;

std::filesystem::path avFlv()
{
    return fixture({"live-av", "flv", {"-i", h264AacMp4().string(), "-c", "copy"}});
}

// nginx comes first so that ffmpeg has a server to push to. The members go in reverse order: the
// publisher stops before nginx, and nginx before the directory it serves.
RtmpPublisher::RtmpPublisher()
{
    NginxOptions options;
    options.rtmp = true;
    nginx_ = std::make_unique<NginxServer>(root_.path(), options);
    // With -re the file is sent at its own pace, and with -stream_loop -1 it starts over without
    // end, so the stream lasts as long as this object.
    publisher_ = std::make_unique<BackgroundProcess>(std::vector<std::string>{
        "ffmpeg", "-hide_banner", "-loglevel", "error", "-re", "-stream_loop", "-1", "-i", h264AacMp4().string(), "-c",
        "copy", "-f", "flv", nginx_->rtmpUrl("cam")});
}

HttpFlvListener::HttpFlvListener()
{
    const uint16_t port = freeLoopbackPort();
    url_ = "http://127.0.0.1:" + std::to_string(port) + "/live.flv";
    server_ = std::make_unique<BackgroundProcess>(std::vector<std::string>{
        "ffmpeg", "-hide_banner", "-loglevel", "error", "-re", "-i", h264AacMp4().string(), "-c", "copy", "-f", "flv",
        "-listen", "1", url_});
    // Not probed: the listener serves the first connection only, and the
    // reader retries until the listener is up.
}

LiveHlsPlaylist::LiveHlsPlaylist()
{
    const std::filesystem::path vod = hlsVod().parent_path();
    // The segments and the first playlist are in place before nginx starts, so every name in the
    // playlist can be fetched from the first request on.
    for (int i = 0; i < 5; ++i) {
        const std::string name = "index" + std::to_string(i) + ".ts";
        std::filesystem::copy_file(vod / name, root_.path() / name);
    }
    write(false);
    nginx_ = std::make_unique<NginxServer>(root_.path());
}

std::string LiveHlsPlaylist::url() const
{
    return nginx_->url("/live.m3u8");
}

void LiveHlsPlaylist::end()
{
    write(true);
}

// Lists the same five segments from sequence 0 each time, 5 x 2 s = 10 s of media. The ended
// playlist differs from the live one by its last tag alone, so a reload after end() brings the end
// and no new media.
void LiveHlsPlaylist::write(bool ended)
{
    std::string text = "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:2\n#EXT-X-MEDIA-SEQUENCE:0\n";
    for (int i = 0; i < 5; ++i)
        text += "#EXTINF:2.000000,\nindex" + std::to_string(i) + ".ts\n";
    if (ended)
        text += "#EXT-X-ENDLIST\n";
    // Renamed into place: nginx never serves half a playlist.
    const std::filesystem::path next = root_.path() / "live.m3u8.next";
    writeFile(next, text);
    std::filesystem::rename(next, root_.path() / "live.m3u8");
}

}  // namespace vel::test
