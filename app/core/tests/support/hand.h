// A hand on a shown window: presses, moves and lets go by mouse or by finger,
// the moves of a drag spread over time as a hand spreads them, so that kinetic
// scrolling sees their speed. Points are in the window's coordinates.
#pragma once

#include <QList>
#include <QPoint>
#include <ostream>

class QAbstractScrollArea;
class QWindow;

namespace kelvo::testing {

enum class Pointer { mouse, finger };

const char* nameOf(Pointer pointer);
inline void PrintTo(Pointer pointer, std::ostream* out) { *out << nameOf(pointer); }

void press(QWindow* window, Pointer pointer, QPoint at);
void move(QWindow* window, Pointer pointer, QPoint at);
void release(QWindow* window, Pointer pointer, QPoint at);

// Presses at the first point, moves through the others a frame apart and lets
// go at the last.
void drag(QWindow* window, Pointer pointer, const QList<QPoint>& path);
// From `from` to `to` in `steps` even steps.
void drag(QWindow* window, Pointer pointer, QPoint from, QPoint to, int steps = 10);
void tap(QWindow* window, Pointer pointer, QPoint at);

// Waits until the kinetic scroller of `area`, if it has one, has come to rest.
bool waitUntilAtRest(const QAbstractScrollArea* area);

}  // namespace kelvo::testing
