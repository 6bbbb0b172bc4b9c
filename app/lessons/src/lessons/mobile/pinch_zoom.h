// The pinch zoom of a player view: two fingers scale the picture between 1 and
// 20 times about the point between them and carry it along as they move; the
// zoomed picture always covers the area the picture had unzoomed. The zoom is
// held relative to the picture, so that when the view changes shape (turning to
// full screen) the same part of the picture fills the new picture area.
#pragma once

#include <QPointF>
#include <QRectF>

namespace kelvo::lessons {

class PinchZoom {
public:
  static constexpr double maxScale = 20;

  // `picture` is the unzoomed picture's place in the view.
  void begin(QPointF first, QPointF second, const QRectF& picture);
  void update(QPointF first, QPointF second, const QRectF& picture);
  void end() { _active = false; }
  bool active() const { return _active; }

  double scale() const { return _scale; }
  // Where the unzoomed `picture` is shown now.
  QRectF map(const QRectF& picture) const;

private:
  // The zoomed picture starts `_shift` picture sizes before the unzoomed
  // picture's top left corner: each part lies between 0 and scale - 1.
  double _scale = 1;
  QPointF _shift;
  double _startScale = 1;
  QPointF _held;  // the point under the fingers at the start, in picture sizes
  double _startDistance = 0;
  bool _active = false;
};

}  // namespace kelvo::lessons
