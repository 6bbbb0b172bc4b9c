/*
 * Supplies the current time and timers from Qt; timers need a running event loop in their thread
 * to fire.
 */
#include "core/services/system_clock.h"

#include <QTimer>

namespace kelvo {

namespace {

class QtTimer final : public Timer {
public:
  QtTimer() {
    QObject::connect(&_timer, &QTimer::timeout, [this] {
      fire();
    });
  }

  void start(std::chrono::milliseconds interval) override {
    // The base class only stores the flag, so it is copied at each start; changing it on a running
    // timer waits until the next one.
    _timer.setSingleShot(isSingleShot());
    _timer.start(interval);
  }
  void stop() override { _timer.stop(); }
  bool isActive() const override { return _timer.isActive(); }

private:
  QTimer _timer;
};

}  // namespace

QDateTime SystemClock::now() const { return QDateTime::currentDateTime(); }

std::unique_ptr<Timer> SystemClock::createTimer() { return std::make_unique<QtTimer>(); }

void SystemClock::singleShot(std::chrono::milliseconds delay, QObject* context,
                             std::function<void()> action) {
  // If the context object is destroyed before the delay ends, the action does not run.
  QTimer::singleShot(delay, context, std::move(action));
}

}  // namespace kelvo
