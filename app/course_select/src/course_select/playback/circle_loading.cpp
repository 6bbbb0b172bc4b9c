/*
 * Strokes a ring with a colour sweep and turns it with an endless animation. Each animation step
 * stores the angle and asks for a repaint, and paintEvent only reads it. The animation runs
 * between the show and hide events, so a hidden ring causes no repaints.
 */
#include "course_select/playback/circle_loading.h"

#include "course_select/common/palette.h"

#include <QConicalGradient>
#include <QPainter>
#include <QVariantAnimation>

namespace kelvo::course_select {

CircleLoading::CircleLoading(int size, QWidget* parent) : QWidget(parent), _turn(new QVariantAnimation(this)) {
  setFixedSize(size, size);
  setObjectName(QStringLiteral("circleLoading"));
  _turn->setStartValue(0.0);
  _turn->setEndValue(360.0);
  _turn->setDuration(1000);
  // -1 repeats until stop() is called.
  _turn->setLoopCount(-1);
  connect(_turn, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
    _angle = value.toDouble();
    update();
  });
}

bool CircleLoading::isTurning() const { return _turn->state() == QAbstractAnimation::Running; }

void CircleLoading::showEvent(QShowEvent*) { _turn->start(); }

void CircleLoading::hideEvent(QHideEvent*) { _turn->stop(); }

void CircleLoading::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const double stroke = 2;
  // The pen straddles the outline, half a stroke on each side. At size 15 the diameter is 13 and
  // the ring spans 1 to 14, so its outer edge just reaches 0 and 15.
  const double diameter = std::min(width(), height()) - stroke;
  const QRectF ring((width() - diameter) / 2, (height() - diameter) / 2, diameter, diameter);
  // Rotation is about the origin, so the centre is moved there and back.
  painter.translate(ring.center());
  painter.rotate(_angle);
  painter.translate(-ring.center());
  // The sweep starts at 1.2 pi; Qt's conical gradient runs counter-clockwise,
  // so the colours are given from the end of the sweep backwards.
  QConicalGradient sweep(ring.center(), -1.2 * 180.0);
  QColor faint = palette::blue;
  faint.setAlphaF(0.2);
  sweep.setColorAt(0, palette::blue);
  sweep.setColorAt(1, faint);
  painter.setPen(QPen(QBrush(sweep), stroke));
  painter.setBrush(Qt::NoBrush);
  painter.drawEllipse(ring);
}

}  // namespace kelvo::course_select
