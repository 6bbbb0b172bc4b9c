// What `ffprobe` sees in a file or URL: for checking made, served, published
// or remuxed media.
//
//   MediaInfo info = probeMedia(nginx.url("/index.m3u8"));
//   EXPECT_NEAR(info.durationSeconds, 10.0, 0.2);
//   ASSERT_NE(info.video(), nullptr);
//   EXPECT_EQ(info.video()->codecName, "h264");
//
// extraArgs go before the input (e.g. {"-ca_file", ca, "-tls_verify", "1"}).
// Throws std::runtime_error with ffprobe's message when it cannot read the input.
#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace kelvo::testing {

struct StreamInfo {
  std::string codecType;  // "video", "audio", "data" ...
  std::string codecName;  // "h264", "hevc", "aac" ...
  int width = 0;
  int height = 0;
  std::string pixelFormat;
  int sampleRate = 0;
  int channels = 0;
};

struct MediaInfo {
  std::string formatName;      // "mov,mp4,m4a,3gp,3g2,mj2", "hls", "flv" ...
  double durationSeconds = 0;  // 0 when the input gives none (live streams)
  std::vector<StreamInfo> streams;

  // The first stream of the kind, or null.
  const StreamInfo* video() const;
  const StreamInfo* audio() const;
};

MediaInfo probeMedia(const std::string& input, const std::vector<std::string>& extraArgs = {},
                     std::chrono::milliseconds timeLimit = std::chrono::seconds(60));

}  // namespace kelvo::testing
