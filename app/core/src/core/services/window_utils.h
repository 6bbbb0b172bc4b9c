// Free helpers of the pages: word breaking, opening links (link_opener.h),
// window title and the start-up window size.
#pragma once

#include "core/services/link_opener.h"

#include <QRect>
#include <QSize>
#include <QString>

class QWidget;

namespace kelvo {

QString breakWord(const QString& text);
void setTitle(QWidget* window, const QString& title);

struct RoomWindowFrame {
  QRect frame;
  QSize minimumSize;
};
// The frame of the start-up window on a screen for a scale factor.
RoomWindowFrame roomWindowFrame(const QRect& screen, double scale, bool windows);
void setRoomWindowSize(QWidget* window);
// Factor of the start-up window size (-1 on Windows until known).
extern double scale;

}  // namespace kelvo
