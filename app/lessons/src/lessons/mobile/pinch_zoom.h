// The pinch zoom of a player view: two fingers scale the picture between 1 and
// 20 times about the point between them and carry it along as they move; the
// zoomed picture always covers the area the picture had unzoomed.
#pragma once

#include <QPointF>
#include <QRectF>

namespace kelvo::lessons {

class PinchZoom {
public:
  static constexpr double maxScale = 20;

  void begin(QPointF first, QPointF second);
  // `picture` is the unzoomed picture's place in the view.
  void update(QPointF first, QPointF second, const QRectF& picture);
  void end() { _active = false; }
  bool active() const { return _active; }

  double scale() const { return _scale; }
  // Where the unzoomed `picture` is shown now.
  QRectF map(const QRectF& picture) const;

private:
  // A view point v shows the unzoomed point x with v = offset + scale * x.
  double _scale = 1;
  QPointF _offset;
  double _startScale = 1;
  QPointF _startOffset;
  QPointF _startFocal;
  double _startDistance = 0;
  bool _active = false;
};

}  // namespace kelvo::lessons
