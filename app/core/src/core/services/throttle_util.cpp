/*
 * Wraps actions so that they share one gate per ThrottleUtil: a call at 0 ms runs, one at 300 ms
 * is dropped, one at 600 ms runs.
 */
#include "core/services/throttle_util.h"

#include "core/services/clock.h"

namespace kelvo {

ThrottleUtil::ThrottleUtil() : _gate(std::make_shared<Gate>()) {
  _gate->reopen = Clock::instance().createTimer();
  _gate->reopen->setSingleShot(true);
  // Weak, because the gate owns this timer and a shared pointer would keep both alive forever.
  _gate->reopen->setCallback([gate = std::weak_ptr<Gate>(_gate)] {
    if (auto g = gate.lock()) g->open = true;
  });
}

std::function<void()> ThrottleUtil::throttle(std::function<void()> action) {
  return [gate = std::weak_ptr<Gate>(_gate), action = std::move(action)] {
    auto g = gate.lock();
    if (!g || !g->open) return;
    action();
    g->open = false;
    g->reopen->start(std::chrono::milliseconds(500));
  };
}

}  // namespace kelvo
