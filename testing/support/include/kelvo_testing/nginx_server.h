// A private nginx on free loopback ports, serving a folder as static files
// and, optionally, live RTMP.
//
//   NginxServer nginx(hlsVod().parent_path());
//   std::string url = nginx.url("/index.m3u8");       // http://127.0.0.1:PORT/index.m3u8
//
//   NginxOptions options;
//   options.rtmp = true;
//   NginxServer live(dir, options);
//   // publish: ffmpeg -re -i file.mp4 -c copy -f flv <live.rtmpUrl("cam")>
//   // play:    ffprobe <live.rtmpUrl("cam")>
//
// Locations:
//   /               the document root, MIME types for .m3u8 .ts .mp4 .m4a .flv .json .html
//   /forbidden/     always answers 403
//   <prefix>        for each SlowLocation: the document root again, sent at most
//                   bytesPerSecond (nginx limit_rate), e.g. "/slow/index.m3u8"
//   extraServerConfig is pasted into the server block as it stands.
// With https the same port speaks TLS with TestCertificates' server
// certificate; url() then starts with "https://".
//
// Everything nginx writes (configuration, pid, logs, temp files) lives in a
// private temporary folder; nothing of the system's nginx set-up is used. The
// constructor returns once the ports accept connections and throws
// std::runtime_error with nginx's error log otherwise. The destructor stops
// nginx and reaps it. Works as root and as another user.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kelvo::testing {

class BackgroundProcess;
class TemporaryDirectory;

struct SlowLocation {
  std::string prefix;  // "/slow/": starts and ends with '/'
  int64_t bytesPerSecond = 0;
};

struct NginxOptions {
  std::vector<SlowLocation> slowLocations;
  bool rtmp = false;   // a live application "live" on a second port
  bool https = false;
  std::string extraServerConfig;
};

class NginxServer {
 public:
  explicit NginxServer(const std::filesystem::path& documentRoot, NginxOptions options = {});
  ~NginxServer();
  NginxServer(const NginxServer&) = delete;
  NginxServer& operator=(const NginxServer&) = delete;

  uint16_t httpPort() const { return httpPort_; }
  uint16_t rtmpPort() const { return rtmpPort_; }

  // "http://127.0.0.1:PORT" followed by path, which starts with '/'.
  std::string url(std::string_view path) const;
  // "rtmp://127.0.0.1:PORT/live/<name>".
  std::string rtmpUrl(std::string_view name) const;

  const std::filesystem::path& configFile() const { return configFile_; }
  // The error log so far, and what nginx printed itself.
  std::string errorLog() const;

 private:
  void writeConfig() const;
  bool tryStart();

  std::filesystem::path documentRoot_;
  NginxOptions options_;
  std::unique_ptr<TemporaryDirectory> prefix_;
  std::filesystem::path configFile_;
  uint16_t httpPort_ = 0;
  uint16_t rtmpPort_ = 0;
  std::unique_ptr<BackgroundProcess> process_;
};

}  // namespace kelvo::testing
