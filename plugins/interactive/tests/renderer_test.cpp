// A renderer's texture: the frame it holds, size changes with and without
// pixels, sizes it refuses, and a copy that no update can tear.
#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <thread>
#include <vector>

#include "toolkit/queued_task_runner.h"
#include "toolkit/texture_store.h"
#include "zevo_interact_renderer.h"

namespace zevo_interact_plugin {
namespace {

// What a copy delivered, with its own pixels, so it can be compared after the texture has moved
// on. The defaulted comparison covers size and bytes together.
struct Copied {
  size_t width = 0;
  size_t height = 0;
  std::vector<uint8_t> pixels;
  bool operator==(const Copied&) const = default;
};

// Builds the library's frame description along with the pixels it points to. `info.data` points
// into `pixels`, so the Frame must live as long as the description is used; a temporary inside a
// call to Update lasts until that call has returned.
struct Frame {
  // Without a fill, `info.data` stays null from its initializer, which is how a frame that has a
  // size but no pixels is made.
  Frame(int32_t width, int32_t height, std::optional<uint8_t> fill) {
    info.format = ZEVO::INTERACT::kVideoFrameFormatRGBA;
    info.width = width;
    info.height = height;
    if (fill) {
      // Four bytes for each RGBA pixel, so a 4 by 2 frame has 32 bytes.
      pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, *fill);
      info.data = pixels.data();
    }
  }
  std::vector<uint8_t> pixels;
  ZEVO::INTERACT::VideoFrameInfo info{};
};

class Renderer : public ::testing::Test {
 protected:
  // Runs after the test that has already unregistered the texture too, so this relies on a
  // repeated call being accepted.
  void TearDown() override { renderer->UnregisterTexture(); }

  // Reads the texture the way the toolkit does, through the store. Returns nothing when CopyFrame
  // reports that there was no frame, which covers both an unregistered texture and one without
  // pixels.
  std::optional<Copied> Copy() {
    Copied copied;
    if (!textures.CopyFrame(renderer->texture_id(), 0, 0, [&](const toolkit::PixelBuffer& frame) {
          copied.width = frame.width;
          copied.height = frame.height;
          // The bytes are copied inside the callback because the buffer is only held for the
          // length of the copy.
          copied.pixels.assign(frame.buffer, frame.buffer + frame.width * frame.height * 4);
        })) {
      return std::nullopt;
    }
    return copied;
  }

  toolkit::QueuedTaskRunner runner;
  toolkit::TextureStore textures{runner};
  // Declared after the store it points to, so it is destroyed before the store and the runner.
  std::unique_ptr<ZEVOInteractRenderer> renderer = std::make_unique<ZEVOInteractRenderer>(&textures);
};

// Takes one texture through four updates: pixels are kept when only the same size arrives,
// replaced by zero bytes when the size changes without pixels, and replaced again by the next full
// frame.
TEST_F(Renderer, HoldsTheLastFrameAndANewSizeWithoutPixelsShowsBlack) {
  EXPECT_GT(renderer->texture_id(), 0);
  EXPECT_FALSE(Copy()) << "no pixels before the first frame";

  ASSERT_TRUE(renderer->Update(Frame(4, 2, 0x11).info));
  EXPECT_EQ(Copy(), (Copied{4, 2, std::vector<uint8_t>(32, 0x11)}));

  ASSERT_TRUE(renderer->Update(Frame(4, 2, std::nullopt).info));
  EXPECT_EQ(Copy(), (Copied{4, 2, std::vector<uint8_t>(32, 0x11)})) << "same size without pixels keeps the frame";

  ASSERT_TRUE(renderer->Update(Frame(3, 3, std::nullopt).info));
  EXPECT_EQ(Copy(), (Copied{3, 3, std::vector<uint8_t>(36, 0x00)})) << "a new size without pixels is black";

  ASSERT_TRUE(renderer->Update(Frame(3, 3, 0x22).info));
  EXPECT_EQ(Copy(), (Copied{3, 3, std::vector<uint8_t>(36, 0x22)}));
}

// A refused update must return false and leave the 2 by 2 frame of 0x33 as it was. An empty 0 by 0
// frame is a different case: it is accepted and takes the old pixels away.
TEST_F(Renderer, RefusesSizesItCannotHoldAndKeepsWhatItHas) {
  ASSERT_TRUE(renderer->Update(Frame(2, 2, 0x33).info));
  for (const auto& [width, height] : {std::pair{-1, 2}, std::pair{2, -5}, std::pair{16385, 1}, std::pair{1, 16385}}) {
    // The pixels are real and only the stated size is changed afterwards, so the size alone is the
    // reason for the refusal.
    Frame frame(2, 2, 0x44);
    frame.info.width = width;
    frame.info.height = height;
    EXPECT_FALSE(renderer->Update(frame.info)) << width << "x" << height;
  }
  EXPECT_EQ(Copy(), (Copied{2, 2, std::vector<uint8_t>(16, 0x33)}));
  ASSERT_TRUE(renderer->Update(Frame(0, 0, std::nullopt).info));
  EXPECT_FALSE(Copy()) << "an empty frame has no pixels to show";
}

TEST_F(Renderer, EveryUpdateMarksAFrameAndAnUnregisteredTextureIsNotCopied) {
  int frames = 0;
  const auto subscription = textures.SubscribeFrameAvailable(renderer->texture_id(), [&] { ++frames; });
  renderer->Update(Frame(2, 2, 1).info);
  // Runs the queued notice before the next update, so the two updates are counted one by one. The
  // second has no pixels and must still be counted.
  runner.RunPending();
  renderer->Update(Frame(2, 2, std::nullopt).info);
  runner.RunPending();
  EXPECT_EQ(frames, 2);
  renderer->UnregisterTexture();
  renderer->UnregisterTexture();
  EXPECT_FALSE(Copy());
  EXPECT_TRUE(renderer->Update(Frame(2, 2, 5).info)) << "a frame after unregistering is harmless";
}

// Starts an update from a second thread while a copy is in progress. The update has to wait until
// the copy lets go of the frame, and must then take effect.
TEST_F(Renderer, AFrameNeverChangesWhileTheToolkitCopiesIt) {
  ASSERT_TRUE(renderer->Update(Frame(64, 64, 0x01).info));
  std::atomic<bool> updated{false};
  // Declared outside the callback because it has to be joined after the copy. Joining inside would
  // wait for an update that itself waits for the copy to end.
  std::thread library;
  const bool copied = textures.CopyFrame(renderer->texture_id(), 0, 0, [&](const toolkit::PixelBuffer& frame) {
    // A library thread's frame arrives in the middle of the copy.
    library = std::thread([&] {
      renderer->Update(Frame(64, 64, 0x02).info);
      updated = true;
    });
    // Gives the other thread time to reach the update. If updates did not wait, `updated` would
    // very likely be set by the end of this pause.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(updated) << "the update waits for the copy's release";
    EXPECT_EQ(std::vector<uint8_t>(frame.buffer, frame.buffer + 64 * 64 * 4), std::vector<uint8_t>(64 * 64 * 4, 0x01));
  });
  EXPECT_TRUE(copied);
  library.join();
  EXPECT_TRUE(updated);
  // The waiting update was delayed and not dropped: its pixels are there once the copy is over.
  EXPECT_EQ(Copy()->pixels, std::vector<uint8_t>(64 * 64 * 4, 0x02));
}

}  // namespace
}  // namespace zevo_interact_plugin
