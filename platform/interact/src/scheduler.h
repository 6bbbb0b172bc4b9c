// The library's threads and its clock. Each thread runs the tasks posted to it
// in the order of their due time (posting order among equal times). The clock
// is either the real one or a manual one that stands still until Advance.
//
//   Scheduler scheduler;
//   scheduler.Start(3);                                  // threads 0, 1, 2
//   scheduler.PostAfter(0, std::chrono::milliseconds(40), [] { ... });
//   scheduler.Stop();                                    // queued tasks are dropped
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace ZEVO::INTERACT {

class Scheduler {
 public:
  // Time on the library's clock, counted from the scheduler's creation.
  using Duration = std::chrono::nanoseconds;
  using Task = std::function<void()>;

  Scheduler();
  ~Scheduler();
  Scheduler(const Scheduler&) = delete;
  Scheduler& operator=(const Scheduler&) = delete;

  Duration Now() const;
  // Switching keeps the time where it is; the real clock then runs on from there.
  void UseManualClock(bool manual);
  bool manual_clock() const;
  // Manual clock: moves the time by `step`, stopping at each due task on the
  // way until it has run, and returns once no task is running or due. With the
  // real clock it only waits for that. Not from a library thread.
  void Advance(Duration step);

  // Starts `thread_count` threads; they run until Stop.
  void Start(int thread_count);
  // Drops every queued task, waits for the running ones and joins the
  // threads. From a library thread it returns false and changes nothing.
  bool Stop();

  // Dropped when the threads are not running or `thread` is not one of them.
  void PostAt(int thread, Duration due, Task task);
  void PostAfter(int thread, Duration delay, Task task) { PostAt(thread, Now() + delay, std::move(task)); }

  // True on the scheduler's threads.
  static bool OnLibraryThread();

 private:
  using Queue = std::map<std::pair<Duration, uint64_t>, Task>;
  // One thread's due tasks and the wake-up that tells it of an earlier one.
  struct Worker {
    Queue queue;
    std::condition_variable wake;
  };

  void Run(int thread);
  Duration NowLocked() const;
  bool IdleLocked() const;
  void WakeAllLocked();

  mutable std::mutex mutex_;
  std::condition_variable settled_;  // a task has finished: for Advance
  const std::chrono::steady_clock::time_point created_ = std::chrono::steady_clock::now();
  // The real clock reads steady time minus this offset; the manual one reads manual_now_.
  Duration real_offset_{0};
  bool manual_ = false;
  Duration manual_now_{0};
  bool stopping_ = false;
  int busy_ = 0;
  uint64_t next_sequence_ = 0;
  std::vector<std::unique_ptr<Worker>> workers_;
  std::vector<std::thread> threads_;
};

}  // namespace ZEVO::INTERACT
