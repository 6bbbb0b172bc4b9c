// The track of the desktop player's progress slider: full width, both parts
// equally high.
#pragma once

#include <QColor>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

class QPainter;

namespace kelvo {

class BalanceShape {
public:
  // `trackHeight` 0 means the theme gives none (1 is used).
  static QRectF preferredRect(QPointF offset, QSizeF box, double trackHeight);
  static void paint(QPainter& painter, const QRectF& track, double thumbX, const QColor& active, const QColor& inactive);
};

}  // namespace kelvo
