/*
 * Counts down once a second while the timer runs and hides the bars at zero.
 */
#include "classroom_ui/room/control_model.h"

#include "core/services/clock.h"

#include <chrono>

namespace kelvo::classroom_ui {

ControlModel::ControlModel(QObject* parent) : QObject(parent) {}

ControlModel::~ControlModel() = default;

void ControlModel::setIsShow(bool show) {
  _isShow = show;
  Q_EMIT changed();
  if (show) _countDown = 5;
}

void ControlModel::reduceCountDown() {
  --_countDown;
  // Later ticks go on to -1 and below without another signal, until showing sets the count back to
  // 5.
  if (_countDown == 0) setIsShow(false);
}

void ControlModel::startTimer() {
  if (!_timer) {
    _timer = Clock::instance().createTimer();
    _timer->setCallback([this] { reduceCountDown(); });
  }
  _timer->start(std::chrono::seconds(1));
}

void ControlModel::stopTimer() {
  if (_timer) _timer->stop();
}

}  // namespace kelvo::classroom_ui
