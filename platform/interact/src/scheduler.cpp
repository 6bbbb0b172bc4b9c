// The library's threads: due-time queues, the real or manual clock, and stopping.
#include "scheduler.h"

#include <algorithm>
#include <optional>

namespace ZEVO::INTERACT {
namespace {

// Run sets this at the start of a thread, and it stays set until the thread ends. Stop and Advance
// check it because a task that waited for its own end would wait forever.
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

void Scheduler::WakeAllLocked() {
  for (const auto& worker : workers_) worker->wake.notify_one();
}

void Scheduler::UseManualClock(bool manual) {
  std::lock_guard lock(mutex_);
  if (manual == manual_) return;
  const Duration now = NowLocked();
  if (manual) {
    manual_now_ = now;
  } else {
    // With 10 s of steady time gone and the manual clock at 4 s, the offset becomes 6 s, and
    // NowLocked goes on from 4 s.
    real_offset_ = std::chrono::duration_cast<Duration>(std::chrono::steady_clock::now() - created_) - now;
  }
  manual_ = manual;
  // Sleeping workers chose their kind of wait by the old clock, so they have to look again.
  WakeAllLocked();
}

bool Scheduler::manual_clock() const {
  std::lock_guard lock(mutex_);
  return manual_;
}

// A task still due in the future does not count as work. The head of each queue is enough to look
// at, because the queue is ordered by due time.
bool Scheduler::IdleLocked() const {
  if (busy_ > 0) return false;
  const Duration now = NowLocked();
  for (const auto& worker : workers_) {
    if (!worker->queue.empty() && worker->queue.begin()->first.first <= now) return false;
  }
  return true;
}

void Scheduler::Advance(Duration step) {
  if (on_library_thread) return;
  std::unique_lock lock(mutex_);
  const auto settled = [this] { return stopping_ || IdleLocked(); };
  settled_.wait(lock, settled);
  if (!manual_) return;
  // Time moves from one due task to the next, so that a task sees the clock at
  // its own due time and what it posts is due relative to that.
  const Duration target = manual_now_ + step;
  for (;;) {
    std::optional<Duration> next;
    for (const auto& worker : workers_) {
      const Queue& queue = worker->queue;
      if (!queue.empty() && (!next || queue.begin()->first.first < *next)) next = queue.begin()->first.first;
    }
    // From 0 with a tick every 40 ms, a step of 100 ms stops at 40 and 80, then leaves the clock
    // at 100. The tick posted for 120 stays queued.
    if (!next || *next > target) break;
    manual_now_ = std::max(manual_now_, *next);
    WakeAllLocked();
    settled_.wait(lock, settled);
    if (stopping_) return;
  }
  manual_now_ = target;
}

void Scheduler::Start(int thread_count) {
  std::lock_guard lock(mutex_);
  // A second Start without a Stop between is ignored, whatever its count.
  if (!threads_.empty()) return;
  workers_.clear();
  for (int thread = 0; thread < thread_count; ++thread) workers_.push_back(std::make_unique<Worker>());
  // The library's threads: joined by Stop (ReleaseEngine or the destructor).
  for (int thread = 0; thread < thread_count; ++thread) threads_.emplace_back([this, thread] { Run(thread); });
}

bool Scheduler::Stop() {
  if (on_library_thread) return false;
  std::vector<std::thread> threads;
  {
    std::lock_guard lock(mutex_);
    if (threads_.empty()) return true;
    stopping_ = true;
    // The threads are taken out under the lock but joined without it, since Run needs the mutex to
    // see stopping_ and return.
    threads.swap(threads_);
    WakeAllLocked();
    settled_.notify_all();
  }
  for (std::thread& thread : threads) thread.join();
  // Declared before the lock so that it is destroyed after the unlock: whatever the dropped tasks
  // captured is then released without the mutex held.
  std::vector<std::unique_ptr<Worker>> dropped;
  std::lock_guard lock(mutex_);
  dropped.swap(workers_);
  stopping_ = false;
  settled_.notify_all();
  return true;
}

void Scheduler::PostAt(int thread, Duration due, Task task) {
  std::lock_guard lock(mutex_);
  if (stopping_ || thread < 0 || static_cast<size_t>(thread) >= workers_.size()) return;
  Worker& worker = *workers_[static_cast<size_t>(thread)];
  // The sequence number keeps keys unique, so tasks with equal due times are both kept and run in
  // posting order.
  const auto added = worker.queue.emplace(std::make_pair(due, next_sequence_++), std::move(task)).first;
  // A thread waits for its earliest task; only a new earliest one changes that.
  if (added == worker.queue.begin()) worker.wake.notify_one();
}

void Scheduler::Run(int thread) {
  on_library_thread = true;
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    Worker& worker = *workers_[static_cast<size_t>(thread)];
    if (worker.queue.empty()) {
      worker.wake.wait(lock);
      continue;
    }
    const Duration due = worker.queue.begin()->first.first;
    if (due > NowLocked()) {
      if (manual_) {
        worker.wake.wait(lock);
      } else {
        // The inverse of NowLocked: with an offset of 6 s, a task due at 5 s wakes the thread 11 s
        // after created_.
        worker.wake.wait_until(lock, created_ + real_offset_ + due);
      }
      continue;
    }
    Task task = std::move(worker.queue.begin()->second);
    worker.queue.erase(worker.queue.begin());
    ++busy_;
    lock.unlock();
    task();
    // Frees the task's captures without the lock and while busy_ still counts it, so Advance does
    // not return before they are gone.
    task = nullptr;
    lock.lock();
    --busy_;
    settled_.notify_all();
  }
}

}  // namespace ZEVO::INTERACT
