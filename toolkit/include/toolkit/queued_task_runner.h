// A task runner without an event loop, for tests and benchmarks: the thread that
// drains it plays the platform thread.
//
//   toolkit::QueuedTaskRunner runner;
//   ... runner.PostTask(...) from any thread ...
//   runner.RunPending();               // on the "platform" thread
//   runner.RunUntil([&] { return done; });
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

#include "toolkit/export.h"
#include "toolkit/task_runner.h"

namespace toolkit {

class TOOLKIT_EXPORT QueuedTaskRunner final : public TaskRunner {
 public:
  void PostTask(std::function<void()> task) override;

  // Runs tasks (including those that the tasks post) until the queue is empty;
  // returns how many ran.
  size_t RunPending();
  // Runs tasks as they arrive until `done` holds or `timeout` has passed;
  // returns whether it held.
  bool RunUntil(const std::function<bool()>& done,
                std::chrono::milliseconds timeout = std::chrono::milliseconds(10000));

 private:
  bool RunOne();

  std::mutex mutex_;
  std::condition_variable posted_;
  std::deque<std::function<void()>> tasks_;
};

}  // namespace toolkit
