// Cost of the player renderer's per-frame copy from the engine's RGBA frame.
#include <benchmark/benchmark.h>

#include <vector>

#include "rgba_frame_buffer.h"

namespace zevo_player_plugin {
namespace {

// One 1920x1080 frame whose rows carry the engine's padding: the steady case,
// a row-by-row copy into the same buffer.
void FullHdFrameCopy(benchmark::State& state) {
  constexpr int kWidth = 1920;
  constexpr int kHeight = 1080;
  constexpr int kLineSize = kWidth * 4 + 64;
  const std::vector<uint8_t> pixels(static_cast<size_t>(kLineSize) * kHeight, 0x5a);
  RgbaFrameBuffer buffer;
  for (auto _ : state) {
    if (!buffer.CopyFrame(pixels.data(), kLineSize, kWidth, kHeight)) state.SkipWithError("frame dropped");
    benchmark::DoNotOptimize(buffer.record().buffer);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kWidth * kHeight * 4);
}
BENCHMARK(FullHdFrameCopy);

// Sizes that change with every frame: each copy pays for a new buffer.
void ResizingFrameCopy(benchmark::State& state) {
  const std::vector<uint8_t> pixels(1280 * 4 * 720, 0x5a);
  RgbaFrameBuffer buffer;
  bool large = false;
  for (auto _ : state) {
    large = !large;
    const int width = large ? 1280 : 320;
    const int height = large ? 720 : 240;
    if (!buffer.CopyFrame(pixels.data(), width * 4, width, height)) state.SkipWithError("frame dropped");
    benchmark::DoNotOptimize(buffer.record().buffer);
  }
}
BENCHMARK(ResizingFrameCopy);

}  // namespace
}  // namespace zevo_player_plugin
