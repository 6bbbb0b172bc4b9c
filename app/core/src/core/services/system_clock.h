// The real clock: wall time and QTimer-based timers on the calling thread's loop.
#pragma once

#include "core/services/clock.h"

namespace kelvo {

class SystemClock final : public Clock {
public:
  QDateTime now() const override;
  std::unique_ptr<Timer> createTimer() override;
  void singleShot(std::chrono::milliseconds delay, QObject* context,
                  std::function<void()> action) override;
};

}  // namespace kelvo
