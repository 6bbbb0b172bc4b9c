// A restartable timer whose time source can be replaced in tests.
#pragma once

#include <chrono>
#include <functional>

namespace kelvo {

class Timer {
public:
  virtual ~Timer() = default;

  void setCallback(std::function<void()> callback) { _callback = std::move(callback); }
  void setSingleShot(bool singleShot) { _singleShot = singleShot; }
  bool isSingleShot() const { return _singleShot; }

  virtual void start(std::chrono::milliseconds interval) = 0;
  virtual void stop() = 0;
  virtual bool isActive() const = 0;

protected:
  void fire() {
    if (_callback) {
      // Copy first: the callback may replace itself or delete the timer's owner.
      auto callback = _callback;
      callback();
    }
  }

private:
  std::function<void()> _callback;
  bool _singleShot = false;
};

}  // namespace kelvo
