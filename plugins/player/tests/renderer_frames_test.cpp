// Frames from the engine's threads into the texture, also while it is disposed.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "fake_engine.h"
#include "player_plugin_harness.h"

namespace zevo_player_plugin_test {
namespace {

using toolkit::EncodableMap;

// An engine frame filled with one byte value, rows `line_size` bytes apart.
struct SolidFrame {
  SolidFrame(int width, int height, int line_size, uint8_t value)
      : pixels(static_cast<size_t>(line_size) * height, value) {
    // The frame points into this object's own pixels, so the object must outlive each delivery of
    // its frame. The row padding holds the same value as the pixels.
    frame.planes[0] = pixels.data();
    frame.lineSizes[0] = line_size;
    frame.width = width;
    frame.height = height;
    frame.kind = VEL_FRAME_RGBA;
  }
  std::vector<uint8_t> pixels;
  VelVideoFrame frame{};
};

// Prepares players on a fake engine, pushes solid frames through their handles and reads the
// result back through the texture store, as a view would. The engine is reset on both sides of a
// test, so no handle carries over.
class RendererFrames : public ::testing::Test {
 protected:
  void SetUp() override { fake_engine::Reset(); }
  void TearDown() override { fake_engine::Reset(); }

  int64_t CreatePrepared() {
    const int64_t id =
        ValueOf<int64_t>(plugin.Call(kPlayerChannel, "createUrlPlayer",
                                     EncodableMap{{"url", "https://cdn.test/a.m3u8"}, {"videoType", int32_t{1}}}));
    // Preparing comes before LastHandle in the tests, which then use the handle to deliver frames.
    plugin.Call(kPlayerChannel, "prepareAsync", EncodableMap{{"textureId", id}});
    return id;
  }

  // The texture's current frame as the view would copy it: width, height, pixels.
  struct Copied {
    size_t width = 0, height = 0;
    std::vector<uint8_t> pixels;
  };
  // Copies the pixels inside the callback, so the result stays valid when a later frame replaces
  // the texture's buffer. Returns nullopt when the store has no frame to give.
  std::optional<Copied> CopyTexture(int64_t id) {
    Copied copied;
    if (!plugin.textures.CopyFrame(id, 0, 0, [&](const toolkit::PixelBuffer& frame) {
          copied.width = frame.width;
          copied.height = frame.height;
          copied.pixels.assign(frame.buffer, frame.buffer + frame.width * frame.height * 4);
        })) {
      return std::nullopt;
    }
    return copied;
  }

  PluginHarness plugin;
};

TEST_F(RendererFrames, NoPixelsBeforeTheFirstFrameThenANewSizeReallocates) {
  const int64_t id = CreatePrepared();
  const int64_t handle = fake_engine::LastHandle();
  // A prepared player already has a texture id, but no frame to copy yet.
  EXPECT_FALSE(CopyTexture(id));

  // Source rows are 5184 bytes apart and packed rows are 5120, so the copy must hold 1280 * 720 *
  // 4 = 3686400 bytes; copied padding would make it longer.
  SolidFrame large(1280, 720, 1280 * 4 + 64, 0x11);
  ASSERT_TRUE(fake_engine::DeliverFrame(handle, large.frame));
  auto copied = CopyTexture(id);
  ASSERT_TRUE(copied);
  EXPECT_EQ(copied->width, 1280u);
  EXPECT_EQ(copied->height, 720u);
  EXPECT_EQ(copied->pixels, std::vector<uint8_t>(1280 * 720 * 4, 0x11)) << "line padding is not copied";

  // A smaller frame must shrink the result to 307200 bytes, with nothing left of the 0x11 frame.
  SolidFrame small(320, 240, 320 * 4, 0x22);
  ASSERT_TRUE(fake_engine::DeliverFrame(handle, small.frame));
  copied = CopyTexture(id);
  ASSERT_TRUE(copied);
  EXPECT_EQ(copied->width, 320u);
  EXPECT_EQ(copied->height, 240u);
  EXPECT_EQ(copied->pixels, std::vector<uint8_t>(320 * 240 * 4, 0x22));
}

// Engine threads render frames of changing sizes and the view copies them while
// the platform thread disposes the player: no torn copy, no use after free, and
// nothing reaches the texture once dispose has answered.
TEST_F(RendererFrames, FramesFromThreadsWhileTheTextureIsDisposed) {
  for (int round = 0; round < 10; ++round) {
    const int64_t id = CreatePrepared();
    const int64_t handle = fake_engine::LastHandle();
    // Static storage lets the engine threads use the frames without capturing them, and builds
    // them once for all rounds.
    static const SolidFrame frames[] = {{64, 48, 64 * 4, 0x31}, {32, 16, 32 * 4 + 12, 0x42}, {8, 8, 8 * 4, 0x53}};
    std::atomic<int> rendered{0};
    for (int thread = 0; thread < 3; ++thread) {
      fake_engine::StartEngineThread(handle, [thread, &rendered](int64_t h) {
        // The shared counter and the thread number pick the frame, so sizes keep changing: count 4
        // on thread 2 gives 6 % 3 = 0, the 64 by 48 frame. The counter rises before delivery, so
        // it counts attempts, including refused ones.
        if (fake_engine::DeliverFrame(h, frames[(rendered.fetch_add(1) + thread) % 3].frame)) {
          std::this_thread::yield();
        }
      });
    }
    std::atomic<bool> viewing{true};
    std::atomic<int> torn{0};
    std::thread view([&] {
      while (viewing.load()) {
        plugin.textures.CopyFrame(id, 0, 0, [&](const toolkit::PixelBuffer& frame) {
          // Each source frame holds a single value, so a byte that differs from the first means
          // that two frames were mixed.
          const uint8_t first = frame.buffer[0];
          for (size_t i = 0; i < frame.width * frame.height * 4; ++i) {
            if (frame.buffer[i] != first) {
              ++torn;
              // Counts a torn copy once, however many bytes differ.
              break;
            }
          }
        });
      }
    });
    while (rendered.load() < 50) std::this_thread::yield();
    // Disposes while the view thread is still copying, after at least 50 delivery attempts.
    EXPECT_TRUE(plugin.Call(kPlayerChannel, "disposePlayer", EncodableMap{{"textureId", id}}).IsNull());
    EXPECT_FALSE(fake_engine::IsOpen(handle));
    EXPECT_FALSE(CopyTexture(id)) << "the texture is gone";
    viewing = false;
    // The thread refers to this round's locals, so it must end before they do; joining also makes
    // the torn count final.
    view.join();
    EXPECT_EQ(torn.load(), 0);
  }
}

}  // namespace
}  // namespace zevo_player_plugin_test
