/*
 * Replaces real time with a millisecond counter and one list of pending entries, shared by timers
 * and one-shot actions. Starting a timer or calling singleShot() adds an entry with a deadline and
 * a running number; advance() takes out the due entries, sets the clock to each deadline and runs
 * them. Timers also register with their clock, so either side can be destroyed first.
 */
#include "fake_clock.h"

#include <algorithm>

namespace kelvo::testing {

class FakeClock::FakeTimer final : public Timer {
public:
  explicit FakeTimer(FakeClock* clock) : _clock(clock) { _clock->_timers.insert(this); }
  ~FakeTimer() override {
    if (_clock) {
      _clock->unschedule(this);
      _clock->_timers.erase(this);
    }
  }

  void start(std::chrono::milliseconds interval) override {
    if (!_clock) return;
    _interval = interval;
    // Restarting drops the old entry, so a timer has at most one pending.
    _clock->unschedule(this);
    _clock->schedule(this, interval);
    _active = true;
  }
  void stop() override {
    if (_clock) _clock->unschedule(this);
    _active = false;
  }
  bool isActive() const override { return _active; }

  // advance() has already removed this timer's entry. The new state is set before fire(), so a
  // callback that calls stop() or start() has the last word.
  void elapse() {
    if (isSingleShot()) {
      _active = false;
    } else {
      _clock->schedule(this, _interval);
    }
    fire();
  }
  void detach() { _clock = nullptr; }

private:
  FakeClock* _clock;
  std::chrono::milliseconds _interval{0};
  bool _active = false;
};

FakeClock::FakeClock(QDateTime start) : _now(std::move(start)) {}

FakeClock::~FakeClock() {
  // A timer that outlives the clock loses its pointer here; its start() then does nothing and its
  // destructor leaves the clock alone.
  for (FakeTimer* timer : _timers) timer->detach();
}

std::unique_ptr<Timer> FakeClock::createTimer() { return std::make_unique<FakeTimer>(this); }

void FakeClock::singleShot(std::chrono::milliseconds delay, QObject* context,
                           std::function<void()> action) {
  Pending p;
  p.context = context;
  // The QPointer turns null when its object dies, so this flag tells "no context given" (run) from
  // "context gone" (skip).
  p.hasContext = context != nullptr;
  p.action = std::move(action);
  p.due = _elapsed + delay.count();
  p.order = _nextOrder++;
  _pending.push_back(std::move(p));
}

void FakeClock::schedule(FakeTimer* timer, std::chrono::milliseconds interval) {
  Pending p;
  p.timer = timer;
  p.due = _elapsed + interval.count();
  p.order = _nextOrder++;
  _pending.push_back(std::move(p));
}

void FakeClock::unschedule(FakeTimer* timer) {
  _pending.remove_if([timer](const Pending& p) { return p.timer == timer; });
}

// A repeating timer of 30 ms advanced by 100 fires at 30, 60 and 90, and the last 10 ms are added
// after the loop. The earliest entry is looked up anew each turn, so entries added by a callback
// still fire if due by the target.
void FakeClock::advance(std::chrono::milliseconds step) {
  const qint64 target = _elapsed + step.count();
  for (;;) {
    auto next = std::min_element(_pending.begin(), _pending.end(), [](const Pending& a, const Pending& b) {
      return a.due != b.due ? a.due < b.due : a.order < b.order;
    });
    if (next == _pending.end() || next->due > target) break;
    _now = _now.addMSecs(next->due - _elapsed);
    _elapsed = next->due;
    // The entry leaves the list before it runs, because its callback may add or remove entries
    // itself.
    Pending due = std::move(*next);
    _pending.erase(next);
    if (due.timer) {
      due.timer->elapse();
    } else if (!due.hasContext || due.context) {
      due.action();
    }
  }
  _now = _now.addMSecs(target - _elapsed);
  _elapsed = target;
}

int FakeClock::pendingTimers() const { return static_cast<int>(_pending.size()); }

}  // namespace kelvo::testing
