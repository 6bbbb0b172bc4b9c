// TextureView pixels, grabbed offscreen.
#include "toolkit_qt/texture_view.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "qt_test_support.h"
#include "toolkit_qt/host.h"

namespace toolkit::app {
namespace {

// A renderer that holds one solid-colour frame.
class SolidFrame {
 public:
  // Rebuilds the pixels and the record under one lock, so a reader sees either the old frame or
  // the new one whole. Each pixel takes four bytes, red, green, blue and an opaque alpha, so a 4
  // by 4 frame fills 64 bytes.
  void set(size_t width, size_t height, QColor colour) {
    std::lock_guard lock(mutex_);
    pixels_.clear();
    for (size_t i = 0; i < width * height; ++i) {
      pixels_.insert(pixels_.end(), {static_cast<uint8_t>(colour.red()), static_cast<uint8_t>(colour.green()),
                                     static_cast<uint8_t>(colour.blue()), 255});
    }
    // Refreshed on every call because refilling the vector may move its storage and leave the old
    // pointer dangling.
    record_ = PixelBuffer{pixels_.data(), width, height,
                          [](void* self) { static_cast<SolidFrame*>(self)->mutex_.unlock(); }, this};
  }
  // Like a plug-in's renderer: locked from the copy callback until the release.
  PixelBufferTexture texture() {
    // On success the mutex stays locked past the return, and the record's release callback unlocks
    // it. A std::mutex must be unlocked by the thread that locked it, so both callbacks have to
    // run on one thread. Before the first set() the buffer is null, and the lock is dropped here
    // because no record goes out to release it.
    return PixelBufferTexture([this](size_t, size_t) -> const PixelBuffer* {
      mutex_.lock();
      if (record_.buffer) return &record_;
      mutex_.unlock();
      return nullptr;
    });
  }

 private:
  std::mutex mutex_;
  std::vector<uint8_t> pixels_;
  PixelBuffer record_;
};

class TextureViewTest : public ::testing::Test {
 protected:
  // Handles pending events first, so updates already queued for the view can take effect before it
  // is rendered.
  QImage grab(TextureView& view) {
    QtTestApplication::processUntil([] { return true; });
    QCoreApplication::processEvents();
    return view.grab().toImage();
  }

  QtTestApplication qt;
  Host host{qt.application()};
  SolidFrame renderer;
};

TEST_F(TextureViewTest, ShowsTheFrameColourAndNothingForUnknownIds) {
  const int64_t id = host.textures().RegisterTexture(renderer.texture());
  TextureView before(host.textures(), id);
  before.resize(40, 40);
  EXPECT_TRUE(before.frame().isNull()) << "no frame yet";

  renderer.set(4, 4, Qt::red);
  host.textures().MarkTextureFrameAvailable(id);
  ASSERT_TRUE(QtTestApplication::processUntil([&] { return !before.frame().isNull(); }));
  EXPECT_EQ(grab(before).pixelColor(20, 20), QColor(Qt::red));

  TextureView unknown(host.textures(), 99);
  unknown.resize(40, 40);
  EXPECT_NE(grab(unknown).pixelColor(20, 20), QColor(Qt::red));

  // No new frame is marked here: switching the id alone must bring up the frame the renderer
  // already holds.
  unknown.setTextureId(id);
  EXPECT_EQ(grab(unknown).pixelColor(20, 20), QColor(Qt::red));
}

TEST_F(TextureViewTest, FitDecidesWhatTheWidgetShows) {
  renderer.set(20, 10, Qt::blue);  // 2:1 frame in a square view
  const int64_t id = host.textures().RegisterTexture(renderer.texture());
  TextureView view(host.textures(), id);
  view.resize(40, 40);

  EXPECT_EQ(view.fit(), TextureFit::contain);
  // Contain scales by 2 to 40 by 20, leaving bands of 10 rows above and below, so row 2 lies
  // outside the frame.
  QImage contained = grab(view);
  EXPECT_EQ(contained.pixelColor(20, 20), QColor(Qt::blue));
  EXPECT_NE(contained.pixelColor(20, 2), QColor(Qt::blue)) << "letterbox above the frame";

  view.setFit(TextureFit::cover);
  // Cover scales by 4 to 80 by 40 and crops the sides, so row 2 is now filled.
  const QImage covered = grab(view);
  EXPECT_EQ(covered.pixelColor(20, 2), QColor(Qt::blue));
  EXPECT_EQ(covered.pixelColor(1, 20), QColor(Qt::blue));

  view.setFit(TextureFit::fill);
  EXPECT_EQ(grab(view).pixelColor(20, 1), QColor(Qt::blue));

  host.textures().UnregisterTexture(id);
  view.setTextureId(id);
  EXPECT_NE(grab(view).pixelColor(20, 20), QColor(Qt::blue)) << "unregistered texture draws nothing";
}

TEST_F(TextureViewTest, FollowsFramesMarkedOnANativeThread) {
  const int64_t id = host.textures().RegisterTexture(renderer.texture());
  TextureView view(host.textures(), id);
  view.resize(32, 32);
  std::atomic<bool> stop{false};
  std::jthread render([&] {  // joined when the test ends, after `stop`
    for (int frame = 0; !stop; ++frame) {
      // The first 50 frames are red, so seeing green proves that the view moves on from earlier
      // frames.
      renderer.set(8, 8, frame < 50 ? QColor(Qt::red) : QColor(Qt::green));
      host.textures().MarkTextureFrameAvailable(id);
      std::this_thread::yield();
    }
  });
  // The result is kept and checked after the join: a fatal assertion here would return with `stop`
  // unset, and the jthread destructor would wait forever.
  const bool green = QtTestApplication::processUntil(
      [&] { return !view.frame().isNull() && view.frame().pixelColor(0, 0) == QColor(Qt::green); });
  stop = true;
  // Joining before unregistering ensures that the thread no longer marks frames for an id that is
  // gone.
  render.join();
  EXPECT_TRUE(green);
  host.textures().UnregisterTexture(id);
}

}  // namespace
}  // namespace toolkit::app
