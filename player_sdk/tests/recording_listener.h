// A player listener that writes every callback as one text line, safe to call
// from engine threads, and lets a test wait for a line.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "zevo_player/zevo_player.h"

namespace zevo_player_test {

// Turns each player callback into one text line and stores it in arrival order, so tests can
// compare whole sequences of events. All callbacks go through Add, which holds the mutex, checks
// the user value and wakes waiting tests. A test either takes the lines after a synchronous
// delivery or waits for one that a background thread will send. The listener has to outlive the
// player that calls it.
class RecordingListener final : public ZEVO::PLAYER::ZEVOPlayerMsgCallback {
 public:
  void onPlayerPrepared(int64_t user) override { Add("prepared", user); }
  void onPlayerReserved(int64_t user) override { Add("reserved", user); }
  void onPlayerFinish(int64_t user) override { Add("finish", user); }
  void onPlayerBufferingBegin(int64_t user) override { Add("bufferingBegin", user); }
  void onPlayerBufferingUpdate(int32_t percent, int64_t user) override {
    Add("bufferingUpdate " + std::to_string(percent), user);
  }
  void onPlayerBufferingComplete(int64_t user) override { Add("bufferingComplete", user); }
  void onPlayerProgress(float fraction, int64_t user) override {
    // The fraction is written in thousandths and cut, not rounded: 0.5 becomes 500 and 1.1 becomes
    // 1100.
    Add("progress " + std::to_string(static_cast<int>(fraction * 1000.0f)), user);
  }
  void onPlayerSizeChanged(int32_t width, int32_t height, int64_t user) override {
    Add("size " + std::to_string(width) + "x" + std::to_string(height), user);
  }
  void onPlayerSeekResult(bool ok, int64_t user) override { Add(ok ? "seekResult ok" : "seekResult failed", user); }
  void onPlayerSeekComplete(int64_t user) override { Add("seekComplete", user); }
  void onPlayerError(int32_t what, int32_t extra, int64_t user) override {
    Add("error " + std::to_string(what) + " " + std::to_string(extra), user);
  }

  // Returns a copy and leaves the record as it is, unlike Take.
  std::vector<std::string> Lines() {
    std::lock_guard lock(mutex_);
    return lines_;
  }
  // Takes the lines recorded so far.
  std::vector<std::string> Take() {
    std::lock_guard lock(mutex_);
    // Reading and clearing happen under one lock, so a line added meanwhile lands in this batch or
    // the next and is not lost.
    return std::exchange(lines_, {});
  }
  bool WaitFor(const std::string& line, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    std::unique_lock lock(mutex_);
    // The condition is checked before sleeping, so a line that is already there succeeds at once.
    // The result is false when the limit passes, and matched lines stay recorded.
    return added_.wait_for(lock, limit, [&] {
      for (const auto& recorded : lines_) {
        // The added space stops partial numbers from matching: "progress 100" does not accept
        // "progress 1000", while "error 2" accepts "error 2 -975".
        if (recorded == line || recorded.starts_with(line + " ")) return true;
      }
      return false;
    });
  }
  bool SawUnexpectedUser() {
    std::lock_guard lock(mutex_);
    return wrong_user_;
  }

  static constexpr int64_t kUser = 0x5eed;

 private:
  void Add(std::string line, int64_t user) {
    {
      std::lock_guard lock(mutex_);
      // The flag stays set once raised, and Take does not clear it, so one check at the end covers
      // the whole test.
      if (user != kUser) wrong_user_ = true;
      lines_.push_back(std::move(line));
    }
    // Notifying after the lock is released lets a woken waiter take the mutex without blocking on
    // this thread.
    added_.notify_all();
  }

  std::mutex mutex_;
  std::condition_variable added_;
  std::vector<std::string> lines_;
  bool wrong_user_ = false;
};

}  // namespace zevo_player_test
