// The library's threads: due-time queues, the real or manual clock, and stopping.
#include "scheduler.h"

#include <algorithm>
#include <optional>

namespace ZEVO::INTERACT {
namespace {

thread_local bool on_library_thread = false;

}  // namespace

Scheduler::Scheduler() = default;

Scheduler::~Scheduler() { Stop(); }

bool Scheduler::OnLibraryThread() { return on_library_thread; }

Scheduler::Duration Scheduler::NowLocked() const {
  if (manual_) return manual_now_;
  return std::chrono::duration_cast<Duration>(std::chrono::steady_clock::now() - created_) - real_offset_;
}

Scheduler::Duration Scheduler::Now() const {
  std::lock_guard lock(mutex_);
  return NowLocked();
}

void Scheduler::UseManualClock(bool manual) {
  std::lock_guard lock(mutex_);
  if (manual == manual_) return;
  const Duration now = NowLocked();
  if (manual) {
    manual_now_ = now;
  } else {
    real_offset_ = std::chrono::duration_cast<Duration>(std::chrono::steady_clock::now() - created_) - now;
  }
  manual_ = manual;
  changed_.notify_all();
}

bool Scheduler::manual_clock() const {
  std::lock_guard lock(mutex_);
  return manual_;
}

bool Scheduler::IdleLocked() const {
  if (busy_ > 0) return false;
  const Duration now = NowLocked();
  for (const Queue& queue : queues_) {
    if (!queue.empty() && queue.begin()->first.first <= now) return false;
  }
  return true;
}

void Scheduler::Advance(Duration step) {
  if (on_library_thread) return;
  std::unique_lock lock(mutex_);
  const auto settled = [this] { return stopping_ || IdleLocked(); };
  changed_.notify_all();
  changed_.wait(lock, settled);
  if (!manual_) return;
  // Time moves from one due task to the next, so that a task sees the clock at
  // its own due time and what it posts is due relative to that.
  const Duration target = manual_now_ + step;
  for (;;) {
    std::optional<Duration> next;
    for (const Queue& queue : queues_) {
      if (!queue.empty() && (!next || queue.begin()->first.first < *next)) next = queue.begin()->first.first;
    }
    if (!next || *next > target) break;
    manual_now_ = std::max(manual_now_, *next);
    changed_.notify_all();
    changed_.wait(lock, settled);
    if (stopping_) return;
  }
  manual_now_ = target;
}

void Scheduler::Start(int thread_count) {
  std::lock_guard lock(mutex_);
  if (!threads_.empty()) return;
  queues_.assign(static_cast<size_t>(thread_count), Queue());
  // The library's threads: joined by Stop (ReleaseEngine or the destructor).
  for (int thread = 0; thread < thread_count; ++thread) threads_.emplace_back([this, thread] { Run(thread); });
}

bool Scheduler::Stop() {
  if (on_library_thread) return false;
  std::vector<std::thread> threads;
  std::vector<Queue> dropped;
  {
    std::lock_guard lock(mutex_);
    if (threads_.empty()) return true;
    stopping_ = true;
    dropped.swap(queues_);
    threads.swap(threads_);
    changed_.notify_all();
  }
  for (std::thread& thread : threads) thread.join();
  std::lock_guard lock(mutex_);
  stopping_ = false;
  changed_.notify_all();
  return true;
}

bool Scheduler::running() const {
  std::lock_guard lock(mutex_);
  return !threads_.empty() && !stopping_;
}

void Scheduler::PostAt(int thread, Duration due, Task task) {
  std::lock_guard lock(mutex_);
  if (stopping_ || thread < 0 || static_cast<size_t>(thread) >= queues_.size()) return;
  queues_[static_cast<size_t>(thread)].emplace(std::make_pair(due, next_sequence_++), std::move(task));
  changed_.notify_all();
}

void Scheduler::Run(int thread) {
  on_library_thread = true;
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    Queue& queue = queues_[static_cast<size_t>(thread)];
    if (queue.empty()) {
      changed_.wait(lock);
      continue;
    }
    const Duration due = queue.begin()->first.first;
    if (due > NowLocked()) {
      if (manual_) {
        changed_.wait(lock);
      } else {
        changed_.wait_until(lock, created_ + real_offset_ + due);
      }
      continue;
    }
    Task task = std::move(queue.begin()->second);
    queue.erase(queue.begin());
    ++busy_;
    lock.unlock();
    task();
    task = nullptr;
    lock.lock();
    --busy_;
    changed_.notify_all();
  }
}

}  // namespace ZEVO::INTERACT
