/*
 * Replaces QSlider's mouse handling and painting with its own. valueAt turns a pointer position
 * into a value and thumbCentre does the reverse, both over the width less one thumb radius at each
 * end. A left press opens a change, moves report through moveTo and the release closes it, with
 * _changing deciding which events count.
 */
#include "lessons/common/seek_slider.h"

#include "core/views/balance_shape.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace kelvo::lessons {

SeekSlider::SeekSlider(SeekSliderLook look, QWidget* parent) : QSlider(Qt::Horizontal, parent), _look(look) {
  setFocusPolicy(Qt::NoFocus);
  setCursor(Qt::PointingHandCursor);
}

QSize SeekSlider::sizeHint() const { return {160, int(std::ceil(_look.thumbRadius * 2)) + 8}; }

int SeekSlider::valueAt(double x) const {
  const double span = width() - 2 * _look.thumbRadius;
  // An empty range or a slider no wider than its thumb yields the minimum, which also avoids
  // dividing by zero.
  if (span <= 0 || maximum() <= minimum()) return minimum();
  // With a width of 112 and a radius of 6 the span is 100, so x = 31 gives 0.25, which is 250 in a
  // range of 0 to 1000.
  const double fraction = std::clamp((x - _look.thumbRadius) / span, 0.0, 1.0);
  return minimum() + int(std::lround(fraction * double(maximum() - minimum())));
}

double SeekSlider::thumbCentre(int value) const {
  const double span = std::max(0.0, width() - 2 * _look.thumbRadius);
  const double fraction =
      maximum() > minimum() ? std::clamp(double(value - minimum()) / double(maximum() - minimum()), 0.0, 1.0) : 0.0;
  return _look.thumbRadius + fraction * span;
}

void SeekSlider::moveTo(double x) {
  const int value = valueAt(x);
  setSliderPosition(value);
  update();
  Q_EMIT changed(value);
}

void SeekSlider::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || _changing) return event->ignore();
  _changing = true;
  setSliderDown(true);
  Q_EMIT changeStarted();
  moveTo(event->position().x());
  event->accept();
}

void SeekSlider::mouseMoveEvent(QMouseEvent* event) {
  if (!_changing) return event->ignore();
  moveTo(event->position().x());
  event->accept();
}

void SeekSlider::mouseReleaseEvent(QMouseEvent* event) {
  if (!_changing || event->button() != Qt::LeftButton) return event->ignore();
  _changing = false;
  // Read before setSliderDown(false), which emits sliderReleased, so that a receiver moving the
  // slider cannot alter the reported value.
  const int value = sliderPosition();
  setSliderDown(false);
  Q_EMIT changeEnded(value);
  event->accept();
}

// A wheel over the video's slider would seek without the user meaning it.
void SeekSlider::wheelEvent(QWheelEvent* event) { event->ignore(); }

void SeekSlider::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const double thumbX = thumbCentre(sliderPosition());
  const QRectF track = BalanceShape::preferredRect(
      QPointF(_look.thumbRadius, 0), QSizeF(std::max(0.0, width() - 2 * _look.thumbRadius), height()), _look.trackHeight);
  BalanceShape::paint(painter, track, thumbX, _look.played, _look.rest);
  painter.setPen(Qt::NoPen);
  painter.setBrush(_look.thumb);
  painter.drawEllipse(QPointF(thumbX, height() / 2.0), _look.thumbRadius, _look.thumbRadius);
}

}  // namespace kelvo::lessons
