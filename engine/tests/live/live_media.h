// Media for the live reader's tests: files made with the ffmpeg command, and
// live sources (an RTMP publisher through nginx, an HTTP-FLV listener, a live
// HLS playlist that can be ended).
#pragma once

#include <kelvo_testing/background_process.h>
#include <kelvo_testing/nginx_server.h>
#include <kelvo_testing/temporary_directory.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

namespace vel::test {

// The 4 s H.264/AAC fixture copied into FLV.
std::filesystem::path avFlv();

// nginx with live RTMP and an ffmpeg -re publisher looping the 4 s fixture
// on the stream "cam".
class RtmpPublisher {
public:
    RtmpPublisher();
    std::string url() const { return nginx_->rtmpUrl("cam"); }

private:
    kelvo::testing::TemporaryDirectory root_{"engine-live-rtmp"};
    std::unique_ptr<kelvo::testing::NginxServer> nginx_;
    std::unique_ptr<kelvo::testing::BackgroundProcess> publisher_;
};

// ffmpeg -re serving the 4 s fixture once as HTTP-FLV to the first client.
class HttpFlvListener {
public:
    HttpFlvListener();
    std::string url() const { return url_; }
    std::string output() const { return server_->output(); }

private:
    std::string url_;
    std::unique_ptr<kelvo::testing::BackgroundProcess> server_;
};

// A live playlist over the HLS fixture's segments, without an end mark until end().
class LiveHlsPlaylist {
public:
    LiveHlsPlaylist();
    std::string url() const;
    void end();

private:
    void write(bool ended);

    kelvo::testing::TemporaryDirectory root_{"engine-live-hls"};
    std::unique_ptr<kelvo::testing::NginxServer> nginx_;
};

}  // namespace vel::test
