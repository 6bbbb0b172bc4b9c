/*
 * Turns the steps of a gesture into QTest mouse or touch events on a window. The drag from point
 * to point builds a path and hands it to the path version, which goes through press(), move() and
 * release() with real waits between them. waitUntilAtRest() then lets a test wait for the
 * scrolling that a drag set off.
 */
#include "hand.h"

#include "qt_test_env.h"

#include <QAbstractScrollArea>
#include <QPointingDevice>
#include <QScroller>
#include <QTest>

namespace kelvo::testing {

namespace {

// One touch screen for the whole run: it stays registered with the window
// system for as long as it lives.
QPointingDevice* touchScreen() {
  static QPointingDevice* screen = QTest::createTouchDevice();
  return screen;
}

constexpr int frameMs = 16;

}  // namespace

const char* nameOf(Pointer pointer) { return pointer == Pointer::mouse ? "mouse" : "finger"; }

void press(QWindow* window, Pointer pointer, QPoint at) {
  if (pointer == Pointer::mouse) {
    QTest::mousePress(window, Qt::LeftButton, {}, at);
  } else {
    // The temporary sequence sends its event when it is destroyed at the end of the statement.
    // Touch id 0 is used in press, move and release alike, which makes them one finger's touch.
    QTest::touchEvent(window, touchScreen()).press(0, at);
  }
}

void move(QWindow* window, Pointer pointer, QPoint at) {
  if (pointer == Pointer::mouse) {
    QTest::mouseMove(window, at);
  } else {
    QTest::touchEvent(window, touchScreen()).move(0, at);
  }
}

void release(QWindow* window, Pointer pointer, QPoint at) {
  if (pointer == Pointer::mouse) {
    QTest::mouseRelease(window, Qt::LeftButton, {}, at);
  } else {
    QTest::touchEvent(window, touchScreen()).release(0, at);
  }
  QCoreApplication::processEvents();
}

// The path must hold at least one point. The pause before the release keeps it a frame apart from
// the last move.
void drag(QWindow* window, Pointer pointer, const QList<QPoint>& path) {
  press(window, pointer, path.first());
  for (qsizetype i = 1; i < path.size(); ++i) {
    QTest::qWait(frameMs);
    move(window, pointer, path[i]);
  }
  QTest::qWait(frameMs);
  release(window, pointer, path.last());
}

void drag(QWindow* window, Pointer pointer, QPoint from, QPoint to, int steps) {
  QList<QPoint> path{from};
  // Multiplying before dividing keeps rounding from adding up: a distance of 100 in 3 steps gives
  // 33, 67 and 100, so the last point is exactly `to`. With no steps the path is `from` alone.
  for (int step = 1; step <= steps; ++step) path << from + (to - from) * step / steps;
  drag(window, pointer, path);
}

void tap(QWindow* window, Pointer pointer, QPoint at) {
  press(window, pointer, at);
  release(window, pointer, at);
}

bool waitUntilAtRest(const QAbstractScrollArea* area) {
  QObject* viewport = area->viewport();
  // Asked first because QScroller::scroller() would create a scroller for a viewport that has
  // none.
  if (!QScroller::hasScroller(viewport)) return true;
  const QScroller* scroller = QScroller::scroller(viewport);
  return spinUntil([&] { return scroller->state() == QScroller::Inactive; }, 10000);
}

}  // namespace kelvo::testing
