/*
 * Titles, sizes and places the desktop window and makes long text breakable. setRoomWindowSize
 * settles the shared scale, then leaves the arithmetic to roomWindowFrame; off the desktop, it and
 * setTitle do nothing.
 */
#include "core/services/window_utils.h"

#include "core/services/platform.h"

#include <QScreen>
#include <QWidget>

namespace kelvo {

double scale = Platform::kind() == PlatformKind::windows ? -1.0 : 1.0;

QString breakWord(const QString& text) {
  if (text.isEmpty()) return text;
  QString result(QLatin1Char(' '));
  for (const uint codePoint : text.toUcs4()) {
    result += QString::fromUcs4(reinterpret_cast<const char32_t*>(&codePoint), 1);
    // A zero-width space after each code point permits a line break there: "ab" becomes a space,
    // a, U+200B, b, U+200B.
    result += QChar(0x200B);
  }
  return result;
}

void setTitle(QWidget* window, const QString& title) {
  if (isDeskTop() && window) window->setWindowTitle(title);
}

RoomWindowFrame roomWindowFrame(const QRect& screen, double s, bool windows) {
  const int width = qRound(960 * s);
  const int height = qRound(640 * s);
  // Below this size the pages overlap, on every desktop system.
  const QSize minimum(qRound(860 * s), qRound(614 * s));
  if (windows) return {QRect(0, 0, width, height), minimum};
  const int left = screen.x() + qRound((screen.width() - 960 * s) / 2);
  // The extra 20 * s lowers the window by 10 * s: at scale 1 on a screen 1080 high, top is (1080 -
  // 640 + 20) / 2 = 230, not 220.
  const int top = screen.y() + qRound((screen.height() - 640 * s + 20 * s) / 2);
  return {QRect(left, top, width, height), minimum};
}

void setRoomWindowSize(QWidget* window) {
  if (!isDeskTop() || !window) return;
  const bool windows = Platform::kind() == PlatformKind::windows;
  QScreen* screen = window->screen();
  // Read once: later calls keep this ratio, even on another screen.
  if (windows && scale <= 0) scale = screen ? screen->devicePixelRatio() : 1.0;
  const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 1920, 1080);
  const RoomWindowFrame frame = roomWindowFrame(available, scale, windows);
  window->setGeometry(frame.frame);
  window->setMinimumSize(frame.minimumSize);
}

}  // namespace kelvo
