// The recorded player's progress reporter: one thread that calls `tick` about
// every interval while it runs.
//
//   ProgressThread progress([this] { reportProgress(); }, std::chrono::milliseconds(100));
//   progress.Start();   // play; a second Start while running does nothing
//   progress.Stop();    // end of stream or release; joins, also when racing another Stop
//
// Start and Stop may be called from any threads; they are serialised so the
// thread is started once and joined exactly once per run.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace ZEVO::PLAYER {

class ProgressThread {
 public:
  ProgressThread(std::function<void()> tick, std::chrono::milliseconds interval);
  ~ProgressThread();
  ProgressThread(const ProgressThread&) = delete;
  ProgressThread& operator=(const ProgressThread&) = delete;

  // True when this call started the thread; false also when the system has
  // no thread to give (the player then reports no progress).
  bool Start();
  // Stops the thread and joins it; from the thread itself (inside `tick`) it
  // only stops it, and the next Start or Stop joins it.
  void Stop();
  bool running() const { return running_.load(); }

 private:
  void Run();
  void JoinLocked();

  const std::function<void()> tick_;
  const std::chrono::milliseconds interval_;
  std::atomic<bool> running_{false};
  std::mutex control_;  // serialises Start and Stop, guards thread_
  std::thread thread_;
  std::mutex wake_mutex_;
  std::condition_variable wake_;
};

}  // namespace ZEVO::PLAYER
