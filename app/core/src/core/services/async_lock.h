// A lock for asynchronous steps on the main thread (not re-entrant): waiters
// get it in the order they asked, each when the one before has released it.
#pragma once

#include <QFuture>
#include <QPromise>
#include <deque>
#include <memory>

namespace kelvo {

class AsyncLock {
public:
  // Completes once the caller holds the lock; release() hands it on.
  QFuture<void> acquire();
  void release();
  bool isLocked() const { return _locked; }

private:
  bool _locked = false;
  std::deque<std::shared_ptr<QPromise<void>>> _waiters;
};

}  // namespace kelvo
