/*
 * Draws a ring of dots whose opacity rises from one dot to the next, and moves the faintest one on
 * with a timer that runs only between the show and hide events.
 */
#include "lessons/common/loading_spinner.h"

#include <QPainter>
#include <cmath>

namespace kelvo::lessons {

namespace {
constexpr int dots = 12;
}

LoadingSpinner::LoadingSpinner(QWidget* parent, std::chrono::milliseconds period, QColor color)
    : QWidget(parent), _color(std::move(color)) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  // The default 1200 ms gives a 100 ms tick, so twelve ticks make one turn.
  _tick.setInterval(period / dots);
  connect(&_tick, &QTimer::timeout, this, [this] {
    _step = (_step + 1) % dots;
    update();
  });
}

void LoadingSpinner::showEvent(QShowEvent*) { _tick.start(); }
void LoadingSpinner::hideEvent(QHideEvent*) { _tick.stop(); }

void LoadingSpinner::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const double side = std::min(width(), height());
  const QPointF centre = rect().center();
  const double radius = side * 0.4;
  const double dot = side * 0.08;
  painter.setPen(Qt::NoPen);
  for (int i = 0; i < dots; ++i) {
    const double angle = 2 * M_PI * i / dots - M_PI / 2;
    QColor colour = _color;
    // Adding dots keeps the remainder from going negative: at step 3, dot 0 gives 9 and an alpha
    // of 0.7875, while dot 3 gives 0 and the faintest, 0.15.
    colour.setAlphaF(0.15 + 0.85 * double((i - _step + dots) % dots) / dots);
    painter.setBrush(colour);
    painter.drawEllipse(QPointF(centre.x() + radius * std::cos(angle), centre.y() + radius * std::sin(angle)), dot,
                        dot);
  }
}

}  // namespace kelvo::lessons
