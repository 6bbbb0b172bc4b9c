/*
 * Hands out one process-wide clock; an installed pointer takes precedence and must stay alive
 * while installed.
 */
#include "core/services/clock.h"

#include "core/services/system_clock.h"

namespace kelvo {

namespace {
Clock* installedClock = nullptr;
}

Clock& Clock::instance() {
  static SystemClock systemClock;
  return installedClock ? *installedClock : systemClock;
}

void Clock::setInstance(Clock* clock) { installedClock = clock; }

}  // namespace kelvo
