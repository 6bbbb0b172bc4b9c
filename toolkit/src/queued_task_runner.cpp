// A FIFO of tasks drained by whichever thread acts as the platform thread.
#include "toolkit/queued_task_runner.h"

namespace toolkit {

void QueuedTaskRunner::PostTask(std::function<void()> task) {
  {
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
  }
  posted_.notify_all();
}

bool QueuedTaskRunner::RunOne() {
  std::function<void()> task;
  {
    std::lock_guard lock(mutex_);
    if (tasks_.empty()) return false;
    task = std::move(tasks_.front());
    tasks_.pop_front();
  }
  task();
  return true;
}

size_t QueuedTaskRunner::RunPending() {
  size_t count = 0;
  while (RunOne()) ++count;
  return count;
}

bool QueuedTaskRunner::RunUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    if (RunOne()) continue;
    bool posted = false;
    {
      std::unique_lock lock(mutex_);
      posted = posted_.wait_until(lock, deadline, [this] { return !tasks_.empty(); });
    }
    // `done` may run tasks itself, so it is never asked with the lock held.
    if (!posted) return done();
  }
  return true;
}

}  // namespace toolkit
