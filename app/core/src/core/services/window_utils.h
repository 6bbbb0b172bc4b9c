// Free helpers of the pages: word breaking, opening links, window title and
// the start-up window size.
#pragma once

#include <QFuture>
#include <QRect>
#include <QSize>
#include <QString>

class QWidget;

namespace kelvo {

QString breakWord(const QString& text);
// Opens http and https addresses in the system's handler; anything else, or a
// handler that refuses, fails with "Could not launch".
QFuture<void> openUrl(const QString& address);
void setTitle(QWidget* window, const QString& title);

struct RoomWindowFrame {
  QRect frame;
  QSize minimumSize;  // empty when the platform sets none
};
// The frame of the start-up window on a screen for a scale factor.
RoomWindowFrame roomWindowFrame(const QRect& screen, double scale, bool windows);
void setRoomWindowSize(QWidget* window);
// Factor of the start-up window size (-1 on Windows until known).
extern double scale;

}  // namespace kelvo
