// The progress thread's start, stop and loop.
#include "progress_thread.h"

#include <system_error>

namespace ZEVO::PLAYER {

ProgressThread::ProgressThread(std::function<void()> tick, std::chrono::milliseconds interval)
    : tick_(std::move(tick)), interval_(interval) {}

ProgressThread::~ProgressThread() { Stop(); }

bool ProgressThread::Start() {
  std::lock_guard control(control_);
  // From inside the loop the old thread is the caller: it cannot be replaced.
  if (thread_.joinable() && thread_.get_id() == std::this_thread::get_id()) return false;
  if (running_.exchange(true)) return false;
  JoinLocked();
  try {
    // Joined by Stop (end of stream, release) or by the next Start.
    thread_ = std::thread([this] { Run(); });
  } catch (const std::system_error&) {
    running_.store(false);
    return false;
  }
  return true;
}

void ProgressThread::Stop() {
  std::lock_guard control(control_);
  {
    std::lock_guard wake(wake_mutex_);
    running_.store(false);
  }
  wake_.notify_all();
  JoinLocked();
}

void ProgressThread::JoinLocked() {
  if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

void ProgressThread::Run() {
  using Clock = std::chrono::steady_clock;
  Clock::time_point last_report{};
  while (running_.load()) {
    const Clock::time_point now = Clock::now();
    if (now - last_report > interval_) {
      last_report = now;
      tick_();
    }
    std::unique_lock wake(wake_mutex_);
    wake_.wait_for(wake, interval_, [this] { return !running_.load(); });
  }
}

}  // namespace ZEVO::PLAYER
