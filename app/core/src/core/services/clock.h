// The application's time source and timer factory; tests install a fake one.
#pragma once

#include "core/services/timer.h"

#include <QDateTime>
#include <QObject>
#include <chrono>
#include <functional>
#include <memory>

namespace kelvo {

class Clock {
public:
  virtual ~Clock() = default;

  virtual QDateTime now() const = 0;
  virtual std::unique_ptr<Timer> createTimer() = 0;
  // Runs `action` once after `delay` unless `context` is destroyed first.
  virtual void singleShot(std::chrono::milliseconds delay, QObject* context,
                          std::function<void()> action) = 0;

  qint64 msecsSinceEpoch() const { return now().toMSecsSinceEpoch(); }

  // The process-wide clock: the system clock unless a test installed another.
  static Clock& instance();
  // Installs `clock` (not owned); nullptr restores the system clock.
  static void setInstance(Clock* clock);
};

}  // namespace kelvo
