// Remux of a 10-minute HLS lesson served by a local nginx, beside the ffmpeg
// command's own stream copy of the same address.
#include <benchmark/benchmark.h>

#include <kelvo_testing/process.h>
#include <kelvo_testing/temporary_directory.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "engine_bench_media.h"
#include "velplayer_api.h"

namespace {

// Both benchmarks copy the same served lesson into an MP4 inside one temporary directory, without
// re-encoding on the ffmpeg side. The shared Lesson is made on first use, before either timed
// loop. The engine keeps one job for all its iterations and closes it afterwards, while ffmpeg is
// a new process each time.
struct Lesson {
  kelvo::testing::TemporaryDirectory out{"remux-bench"};
  engine_bench::ServedLesson served;
  // An alias into `served`, which is declared first and so is constructed before it.
  const std::string& url = served.url;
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
    // Later iterations find the previous output in place; -y overwrites it, where -nostdin alone
    // would make ffmpeg give up.
    const auto result =
        kelvo::testing::runProcess({"ffmpeg", "-v", "error", "-nostdin", "-y", "-i", l.url, "-c", "copy", output});
    if (!result.ok())
      state.SkipWithError("ffmpeg failed");
  }
}

BENCHMARK(EngineRemux)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(FfmpegStreamCopy)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace
