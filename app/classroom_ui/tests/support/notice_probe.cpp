// Looks at a window grab for a placed notice.
#include "notice_probe.h"

#include <QWidget>
#include <algorithm>

namespace kelvo::testing {

namespace {

// Pixels dark enough to be the notice's black text on its light box.
int textPixels(const QImage& image) {
  int count = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QRgb pixel = image.pixel(x, y);
      // The brightest channel decides, so all three must be dark: (90, 90, 90) counts, while the
      // blue (20, 20, 160) does not.
      if (std::max({qRed(pixel), qGreen(pixel), qBlue(pixel)}) < 100) ++count;
    }
  }
  return count;
}

}  // namespace

::testing::AssertionResult noticeShownUncovered(const QImage& windowGrab, QWidget& window, const OverlayLayer& overlay,
                                                OverlayLayer::NoticeId id) {
  const QRect geometry = overlay.placedNoticeGeometry(id);
  QWidget* box = nullptr;
  // The notice's widget is found by its geometry, as the plane's children carry no id here. Hidden
  // children are passed over, and of several matches the last one is taken.
  for (QWidget* child : overlay.placedNoticePlane()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
    if (child->isVisible() && child->geometry() == geometry) box = child;
  }
  if (!box) return ::testing::AssertionFailure() << "no notice " << id << " is shown";
  // The grab uses window coordinates, the box those of its plane. A 200x60 box at (100, 50) gives
  // an inner area of 192x52 at (104, 54), cut from the box's own grab at (4, 4).
  const QRect inWindow(box->mapTo(&window, QPoint()), box->size());
  // Inside the rounded corners, where the box is opaque.
  const QRect inner = inWindow.adjusted(4, 4, -4, -4);
  if (!windowGrab.rect().contains(inner)) return ::testing::AssertionFailure() << "the notice is outside the window";
  const QImage alone = box->grab().toImage().convertToFormat(QImage::Format_RGB32).copy(
      inner.translated(-inWindow.topLeft()));
  const QImage shown = windowGrab.convertToFormat(QImage::Format_RGB32).copy(inner);
  // Without this check an empty box over an equally empty area would pass as shown.
  if (textPixels(alone) < 30) return ::testing::AssertionFailure() << "the notice draws no text";
  if (shown != alone) {
    return ::testing::AssertionFailure() << "the window shows something else where the notice stands (" << textPixels(shown)
                                         << " dark pixels of " << textPixels(alone) << ")";
  }
  return ::testing::AssertionSuccess();
}

}  // namespace kelvo::testing
