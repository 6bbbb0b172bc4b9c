/*
 * Computes and paints a slider track: a rounded bar in the inactive colour with the active part
 * laid over its left end.
 */
#include "core/views/balance_shape.h"

#include <QPainter>
#include <algorithm>

namespace kelvo {

QRectF BalanceShape::preferredRect(QPointF offset, QSizeF box, double trackHeight) {
  const double height = trackHeight > 0 ? trackHeight : 1.0;
  // Centred in the box: a track of 4 in a height of 40 starts 18 down.
  return {offset.x(), offset.y() + (box.height() - height) / 2, box.width(), height};
}

void BalanceShape::paint(QPainter& painter, const QRectF& track, double thumbX, const QColor& active,
                         const QColor& inactive) {
  // A thumb beyond the track stops at its end: 250 on a track from 0 to 200 gives 200.
  const double split = std::clamp(thumbX, track.left(), track.right());
  const double radius = track.height() / 2;
  painter.save();
  painter.setPen(Qt::NoPen);
  painter.setBrush(inactive);
  painter.drawRoundedRect(track, radius, radius);
  painter.setBrush(active);
  painter.drawRoundedRect(QRectF(track.left(), track.top(), split - track.left(), track.height()), radius, radius);
  painter.restore();
}

}  // namespace kelvo
