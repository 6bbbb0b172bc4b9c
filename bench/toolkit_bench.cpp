// Cost of one method-channel round trip and of copying a full-HD texture frame.
#include <benchmark/benchmark.h>

#include <cstring>
#include <mutex>
#include <vector>

#include "toolkit/messenger_hub.h"
#include "toolkit/method_channel.h"
#include "toolkit/queued_task_runner.h"
#include "toolkit/standard_method_codec.h"
#include "toolkit/texture_store.h"

namespace toolkit {
namespace {

// A typical player call: encode, dispatch through the hub and the task runner,
// answer on the native side, decode the reply on the application side.
void MethodChannelRoundTrip(benchmark::State& state) {
  QueuedTaskRunner runner;
  MessengerHub hub(runner);
  MethodChannel native(&hub.native(), "com.norvane.hearthnet/zevoplayer/player");
  native.SetMethodCallHandler([](const MethodCall& call, std::unique_ptr<MethodResult> result) {
    const auto* arguments = call.arguments().GetIf<EncodableMap>();
    result->Success(arguments ? arguments->at("textureId") : EncodableValue());
  });
  const EncodableValue arguments = EncodableMap{
      {"textureId", int64_t{3}}, {"url", "https://media.example.com/lesson/2026/12/16/index.m3u8"}, {"rate", 1.5}};
  int64_t answered = 0;
  for (auto _ : state) {
    hub.application().Send("com.norvane.hearthnet/zevoplayer/player",
                           StandardMethodCodec::EncodeMethodCall(MethodCall("setPlayBackRate", arguments)),
                           [&answered](std::vector<uint8_t> reply) {
                             const auto envelope = StandardMethodCodec::DecodeEnvelope(reply);
                             answered += envelope && envelope->IsSuccess();
                           });
    runner.RunPending();
  }
  if (answered != static_cast<int64_t>(state.iterations())) state.SkipWithError("a call was not answered");
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(MethodChannelRoundTrip);

// An event map as the player sends it every 100 ms.
void EventEncodeDecode(benchmark::State& state) {
  const EncodableValue event =
      EncodableMap{{"event", "progressChanged"}, {"total", int64_t{5400000}}, {"progress", int32_t{2700000}}};
  for (auto _ : state) {
    auto bytes = StandardMethodCodec::EncodeSuccessEnvelope(event);
    benchmark::DoNotOptimize(StandardMethodCodec::DecodeEnvelope(bytes));
  }
}
BENCHMARK(EventEncodeDecode);

// The view's pull of a 1920x1080 RGBA frame under the renderer's lock.
void TextureCopy1080p(benchmark::State& state) {
  constexpr size_t kWidth = 1920;
  constexpr size_t kHeight = 1080;
  QueuedTaskRunner runner;
  TextureStore store(runner);
  std::vector<uint8_t> pixels(kWidth * kHeight * 4, 0x5a);
  std::mutex renderer_lock;
  PixelBuffer record{pixels.data(), kWidth, kHeight,
                     [](void* lock) { static_cast<std::mutex*>(lock)->unlock(); }, &renderer_lock};
  const int64_t id = store.RegisterTexture(PixelBufferTexture([&](size_t, size_t) -> const PixelBuffer* {
    renderer_lock.lock();
    return &record;
  }));
  std::vector<uint8_t> target(pixels.size());
  for (auto _ : state) {
    store.CopyFrame(id, kWidth, kHeight, [&target](const PixelBuffer& frame) {
      std::memcpy(target.data(), frame.buffer, frame.width * frame.height * 4);
    });
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * pixels.size()));
  store.UnregisterTexture(id);
}
BENCHMARK(TextureCopy1080p);

}  // namespace
}  // namespace toolkit
