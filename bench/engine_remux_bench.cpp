// Remux of a 10-minute HLS lesson served by a local nginx, beside the ffmpeg
// command's own stream copy of the same address.
#include <benchmark/benchmark.h>

#include <kelvo_testing/fixtures.h>
#include <kelvo_testing/nginx_server.h>
#include <kelvo_testing/process.h>
#include <kelvo_testing/temporary_directory.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "velplayer_api.h"

namespace {

struct Lesson {
  kelvo::testing::TemporaryDirectory out{"remux-bench"};
  std::unique_ptr<kelvo::testing::NginxServer> nginx;
  std::string url;

  Lesson() {
    const auto playlist = kelvo::testing::fixture(
        {"lesson-10min", "m3u8",
         {"-f", "lavfi", "-i", "testsrc2=size=640x360:rate=25:duration=600", "-f", "lavfi", "-i",
          "sine=frequency=440:sample_rate=44100:duration=600", "-c:v", "libx264", "-preset", "veryfast", "-g", "50",
          "-sc_threshold", "0", "-c:a", "aac", "-ac", "2", "-f", "hls", "-hls_time", "6", "-hls_playlist_type",
          "vod"}});
    nginx = std::make_unique<kelvo::testing::NginxServer>(playlist.parent_path());
    url = nginx->url("/" + playlist.filename().string());
  }
};

Lesson& lesson() {
  static Lesson shared;
  return shared;
}

void EngineRemux(benchmark::State& state) {
  Lesson& l = lesson();
  Transcode* job = ZU_ROVAR_Transcode_create();
  const std::string output = (l.out.path() / "engine.mp4").string();
  for (auto _ : state) {
    if (ZU_ROVAR_Trancode_startRemux(job, l.url.c_str(), 0, 0, nullptr, 0, output.c_str(), nullptr, 0) != 0)
      state.SkipWithError("remux failed");
  }
  ZU_ROVAR_Transcode_close(job);
}

void FfmpegStreamCopy(benchmark::State& state) {
  Lesson& l = lesson();
  const std::string output = (l.out.path() / "ffmpeg.mp4").string();
  for (auto _ : state) {
    const auto result =
        kelvo::testing::runProcess({"ffmpeg", "-v", "error", "-nostdin", "-y", "-i", l.url, "-c", "copy", output});
    if (!result.ok())
      state.SkipWithError("ffmpeg failed");
  }
}

BENCHMARK(EngineRemux)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(FfmpegStreamCopy)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace
