// A manual clock for tests: time moves only when the test advances it, and
// due timers fire in order of their deadlines, so no test ever sleeps.
#pragma once

#include "core/services/clock.h"

#include <QPointer>
#include <list>
#include <set>
#include <memory>

namespace kelvo::testing {

class FakeClock final : public Clock {
public:
  explicit FakeClock(QDateTime start = QDateTime(QDate(2023, 5, 4), QTime(9, 30)));
  ~FakeClock() override;

  QDateTime now() const override { return _now; }
  std::unique_ptr<Timer> createTimer() override;
  void singleShot(std::chrono::milliseconds delay, QObject* context,
                  std::function<void()> action) override;

  // Moves time forward, firing every timer that falls due on the way.
  void advance(std::chrono::milliseconds step);
  int pendingTimers() const;

private:
  class FakeTimer;
  struct Pending {
    FakeTimer* timer = nullptr;  // null for one-shot actions
    QPointer<QObject> context;
    bool hasContext = false;
    std::function<void()> action;
    qint64 due = 0;
    quint64 order = 0;
  };

  void schedule(FakeTimer* timer, std::chrono::milliseconds interval);
  void unschedule(FakeTimer* timer);

  QDateTime _now;
  qint64 _elapsed = 0;
  quint64 _nextOrder = 0;
  std::list<Pending> _pending;
  std::set<FakeTimer*> _timers;
};

// Installs a FakeClock as the process clock for the lifetime of the guard.
class FakeClockGuard {
public:
  FakeClockGuard() { Clock::setInstance(&clock); }
  ~FakeClockGuard() { Clock::setInstance(nullptr); }
  FakeClockGuard(const FakeClockGuard&) = delete;
  FakeClockGuard& operator=(const FakeClockGuard&) = delete;
  FakeClock clock;
};

}  // namespace kelvo::testing
