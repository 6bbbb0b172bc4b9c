// Pixel-buffer textures under concurrent frames, copies and unregistering.
#include "toolkit/texture_store.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "toolkit/queued_task_runner.h"

namespace toolkit {
namespace {

// Stands in for a plug-in's renderer: frames are written under its lock, and
// the lock is held from the copy callback until the consumer releases.
class FakeRenderer {
 public:
  // Each call of the returned callback locks the renderer and, when there is a frame, leaves it
  // locked until the release callback runs. A scoped lock cannot be used, as the lock has to
  // outlive the callback. The callback captures this, so the renderer must outlive its use by the
  // store.
  PixelBufferTexture Texture() {
    return PixelBufferTexture([this](size_t, size_t) -> const PixelBuffer* {
      mutex_.lock();
      ++copies_;
      // No frame has been written yet. Without a record there is no release callback to unlock
      // later, so this path unlocks by itself.
      if (!record_.buffer) {
        mutex_.unlock();
        return nullptr;
      }
      return &record_;
    });
  }

  // Fills the whole frame with one byte value; a torn copy would mix values.
  void WriteFrame(size_t width, size_t height, uint8_t value) {
    std::lock_guard lock(mutex_);
    // Four bytes per pixel. Assigning may move the storage, so the buffer pointer is taken again
    // afterwards, all under the lock.
    pixels_.assign(width * height * 4, value);
    record_.buffer = pixels_.data();
    record_.width = width;
    record_.height = height;
    // The lambda captures nothing and gets the renderer back through release_context. A std::mutex
    // must be unlocked by the thread that locked it, so the release has to happen on the copying
    // thread.
    record_.release_callback = [](void* context) { static_cast<FakeRenderer*>(context)->mutex_.unlock(); };
    record_.release_context = this;
  }

  int copies() const { return copies_; }

 private:
  std::mutex mutex_;
  std::vector<uint8_t> pixels_;
  PixelBuffer record_;
  // Atomic because copies() reads it without the lock. Calls that found no frame are counted as
  // well.
  std::atomic<int> copies_{0};
};

// Ids are handed out in sequence: after 2 is unregistered, the next texture gets 3, so a stale id
// cannot reach a different texture.
TEST(TextureStore, IdsStartAtOneAndAreNeverReused) {
  QueuedTaskRunner runner;
  TextureStore store(runner);
  FakeRenderer renderer;
  EXPECT_EQ(store.RegisterTexture(renderer.Texture()), 1);
  EXPECT_EQ(store.RegisterTexture(renderer.Texture()), 2);
  EXPECT_TRUE(store.UnregisterTexture(2));
  EXPECT_FALSE(store.UnregisterTexture(2));
  EXPECT_EQ(store.RegisterTexture(renderer.Texture()), 3);
  EXPECT_FALSE(store.MarkTextureFrameAvailable(2));
}

TEST(TextureStore, CopiesNothingBeforeTheFirstFrameOrForAnUnknownId) {
  QueuedTaskRunner runner;
  TextureStore store(runner);
  FakeRenderer renderer;
  const int64_t id = store.RegisterTexture(renderer.Texture());
  bool consumed = false;
  auto consume = [&consumed](const PixelBuffer&) { consumed = true; };
  // Here the id is valid but the callback returns null; the next line uses an id never handed out.
  // Both give false without calling the consumer.
  EXPECT_FALSE(store.CopyFrame(id, 0, 0, consume));
  EXPECT_FALSE(store.CopyFrame(99, 0, 0, consume));
  EXPECT_FALSE(consumed);

  renderer.WriteFrame(2, 1, 0x7f);
  std::vector<uint8_t> copied;
  EXPECT_TRUE(store.CopyFrame(id, 0, 0, [&copied](const PixelBuffer& frame) {
    // The pixels are copied out inside the consumer, since the renderer may overwrite them once
    // the frame is released. A 2 by 1 frame gives 8 bytes.
    copied.assign(frame.buffer, frame.buffer + frame.width * frame.height * 4);
  }));
  EXPECT_EQ(copied, std::vector<uint8_t>(8, 0x7f));
}

TEST(TextureStore, FrameNotificationsAreCoalescedPerTextureOnThePlatformThread) {
  QueuedTaskRunner runner;
  TextureStore store(runner);
  FakeRenderer a;
  FakeRenderer b;
  const int64_t id_a = store.RegisterTexture(a.Texture());
  const int64_t id_b = store.RegisterTexture(b.Texture());
  int calls_a = 0;
  int calls_b = 0;
  auto sub_a = store.SubscribeFrameAvailable(id_a, [&calls_a] { ++calls_a; });
  auto sub_b = store.SubscribeFrameAvailable(id_b, [&calls_b] { ++calls_b; });
  // Five marks before the queue is drained must end in a single call for this texture, and must
  // not swallow the one for the other texture.
  for (int i = 0; i < 5; ++i) store.MarkTextureFrameAvailable(id_a);
  store.MarkTextureFrameAvailable(id_b);
  EXPECT_EQ(calls_a, 0) << "never inside the mark";
  runner.RunPending();
  EXPECT_EQ(calls_a, 1);
  EXPECT_EQ(calls_b, 1);

  store.MarkTextureFrameAvailable(id_a);
  // Ends the subscription while its notification is already queued, so the subscription has to be
  // looked at again when the task runs.
  sub_a = {};
  runner.RunPending();
  EXPECT_EQ(calls_a, 1) << "an ended subscription is not called";
}

// Three writers, one copying thread and this thread, which runs the notifications, share one
// texture. Unregistering happens while the others are still busy.
TEST(TextureStore, FramesFromSeveralThreadsWhileCopyingAndUnregistering) {
  constexpr size_t kWidth = 64;
  constexpr size_t kHeight = 48;
  QueuedTaskRunner runner;
  TextureStore store(runner);
  FakeRenderer renderer;
  const int64_t id = store.RegisterTexture(renderer.Texture());
  std::atomic<int> notifications{0};
  auto subscription = store.SubscribeFrameAvailable(id, [&notifications] { ++notifications; });

  std::atomic<bool> stop{false};
  std::atomic<int> frames{0};
  std::vector<std::jthread> producers;  // joined below, after the texture is gone
  for (int t = 0; t < 3; ++t) {
    producers.emplace_back([&, t] {
      for (uint8_t value = 1; !stop; ++value) {
        renderer.WriteFrame(kWidth, kHeight, static_cast<uint8_t>(value + t));
        store.MarkTextureFrameAvailable(id);
        ++frames;
      }
    });
  }
  std::atomic<int> torn{0};
  std::atomic<int> copied{0};
  std::jthread viewer([&] {  // joined below, before unregistering is checked
    std::vector<uint8_t> pixels;
    while (!stop) {
      store.CopyFrame(id, kWidth, kHeight, [&](const PixelBuffer& frame) {
        pixels.assign(frame.buffer, frame.buffer + frame.width * frame.height * 4);
        ++copied;
      });
      // Scans the private copy after the frame was released, so writers are not held up. As each
      // frame has a single byte value, one differing byte proves a mix of two frames.
      for (uint8_t byte : pixels) {
        if (byte != pixels.front()) {
          ++torn;
          break;
        }
      }
    }
  });

  // Keep the platform thread busy with notifications until enough happened.
  ASSERT_TRUE(runner.RunUntil([&] { return copied > 50 && notifications > 5; }));
  EXPECT_TRUE(store.UnregisterTexture(id));
  // Read right after UnregisterTexture returned, with the viewer still running. A copy callback
  // that starts later would raise the count and fail the comparison below.
  const int copies_at_unregister = renderer.copies();
  EXPECT_FALSE(store.CopyFrame(id, kWidth, kHeight, [](const PixelBuffer&) { ADD_FAILURE() << "copied after unregister"; }));
  // The flag must be set before joining, as both kinds of thread loop until they see it. Clearing
  // the vector joins the producers through their destructors.
  stop = true;
  viewer.join();
  producers.clear();
  // Runs what is still queued for the texture that is now gone; these leftover notifications must
  // cause no further copy.
  runner.RunPending();
  EXPECT_EQ(renderer.copies(), copies_at_unregister) << "copy callback called after unregister returned";
  EXPECT_EQ(torn, 0);
  EXPECT_FALSE(store.MarkTextureFrameAvailable(id));
}

}  // namespace
}  // namespace toolkit
