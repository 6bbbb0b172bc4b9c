// Frames from the library's threads while the platform thread removes
// renderers, copies textures, destroys the engine and finally the plug-in:
// no race, no renderer written after it is freed, no texture left behind, and
// nothing queued reaches a plug-in that is gone.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

#include "interactive_harness.h"

namespace zevo_interact_plugin_test {
namespace {

using namespace std::chrono_literals;

class Concurrency : public InteractiveTest {
 protected:
  Concurrency() {
    sim::UseManualClock(false);
    sim::SetRemoteFrameRate(200);
  }

  // Runs the platform thread for `duration`: sends what the library handed
  // over, keeps the ids of new textures and copies each as a view would.
  void RunPlatform(std::chrono::milliseconds duration) {
    const auto until = std::chrono::steady_clock::now() + duration;
    while (std::chrono::steady_clock::now() < until) {
      plugin->runner.RunUntil([] { return false; }, 2ms);
      for (const toolkit::MethodCall& call : plugin->TakeCalls(kChannel)) {
        const int32_t type = MemberOf<int32_t>(call.arguments(), "type");
        if (type != 2 && type != 18) continue;
        textures.insert(MemberOf<int64_t>(MemberOf<EncodableMap>(call.arguments(), "params"), "textureId"));
      }
      for (int64_t texture : textures) plugin->textures.CopyFrame(texture, 0, 0, [](const toolkit::PixelBuffer&) {});
    }
  }

  // Runs the platform thread until `done`, or gives up after `limit`: a busy
  // machine may take far longer than the frame rate says to hand a frame over.
  bool RunPlatformUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 10s) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!done()) {
      if (std::chrono::steady_clock::now() >= until) return false;
      RunPlatform(2ms);
    }
    return true;
  }

  bool Registered(int64_t texture) {
    return plugin->textures.CopyFrame(texture, 0, 0, [](const toolkit::PixelBuffer&) {});
  }

  // The room with the own camera named "same", a remote stream of the same
  // name and twelve more remote streams, all flowing.
  void StartStreams() {
    JoinRoom();
    ASSERT_TRUE(plugin->runner.RunUntil([] { return sim::ChannelJoined(); }));
    Call("setupLocalVideo", EncodableMap{{"renderMode", 2}, {"userId", "u1"}, {"streamName", "same"}});
    Call("setVideoEncoderConfiguration",
         EncodableMap{{"width", 320}, {"height", 180}, {"frameRate", 100}, {"bitrate", 400}});
    Call("startPreview");
    for (int i = 0; i < 12; ++i) SetUpRemote("s" + std::to_string(i));
    SetUpRemote("same");
  }

  void SetUpRemote(const std::string& stream) {
    Call("setupRemoteVideo", EncodableMap{{"userId", "user-" + stream}, {"streamName", stream}});
  }
  void RemoveRemote(const std::string& stream) {
    Call("removeRemoteVideo", EncodableMap{{"userId", "user-" + stream}, {"streamName", stream}});
  }

  std::set<int64_t> textures;
};

TEST_F(Concurrency, RenderersComeAndGoWhileFramesArriveOnSeveralThreads) {
  StartStreams();
  for (int round = 0; round < 15; ++round) {
    RunPlatform(20ms);
    const std::string stream = "s" + std::to_string(round % 12);
    RemoveRemote(stream);
    RemoveRemote("same");
    Call("removeLocalVideo", EncodableMap{{"userId", "u1"}, {"streamName", "same"}});
    Call("getScreenList");
    RunPlatform(5ms);
    const std::size_t before = textures.size();
    SetUpRemote(stream);
    SetUpRemote("same");
    Call("clearScreenList");
    // Both new renderers have had a frame before the next round removes them.
    ASSERT_TRUE(RunPlatformUntil([&] { return textures.size() >= before + 2; }));
  }
  RunPlatform(20ms);
  EXPECT_GT(textures.size(), 13u + 15u);
  Call("destory");
  RunPlatform(20ms);
  for (int64_t texture : textures) EXPECT_FALSE(Registered(texture)) << "texture " << texture << " was left behind";
}

TEST_F(Concurrency, ThePluginCanBeDestroyedWhileFramesArrive) {
  StartStreams();
  // At least thirteen textures: the own camera and the remote stream named
  // "same" share a renderer, which the remote's set-up makes again when the
  // camera's first frame came before it.
  ASSERT_TRUE(RunPlatformUntil([&] { return textures.size() >= 13u; })) << textures.size();
  RunPlatform(50ms);
  // No "destory": the plug-in's end has to stop the library itself.
  plugin->DestroyPlugin();
  EXPECT_FALSE(sim::EngineLoaded());
  const sim::FrameDeliveries before = sim::Deliveries(sim::FrameSource::kRemote);
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(sim::Deliveries(sim::FrameSource::kRemote).frames, before.frames);
  plugin->runner.RunPending();
  EXPECT_EQ(plugin->CallCount(kChannel), 0u) << "calls queued before the end are dropped";
  for (int64_t texture : textures) EXPECT_FALSE(Registered(texture));
}

TEST_F(Concurrency, EventsQueuedForThePlatformThreadDoNotReachADestroyedPlugin) {
  sim::UseManualClock(true);
  Call("loadEngineData", EncodableMap{{"roomId", "r1"}, {"userId", "u1"}});
  ASSERT_EQ(Events().size(), 1u) << "engine loaded";
  sim::InjectUserJoined("u2");
  sim::InjectError(-3);
  sim::Advance(0ms);  // delivered by the library, waiting on the platform thread
  plugin->DestroyPlugin();
  plugin->runner.RunPending();
  EXPECT_EQ(plugin->CallCount(kChannel), 0u);
}

}  // namespace
}  // namespace zevo_interact_plugin_test
