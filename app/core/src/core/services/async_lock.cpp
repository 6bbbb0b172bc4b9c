/*
 * Passes a lock along a queue of promises: acquiring returns a future, and each release completes
 * the oldest waiting one.
 */
#include "core/services/async_lock.h"

namespace kelvo {

QFuture<void> AsyncLock::acquire() {
  auto waiter = std::make_shared<QPromise<void>>();
  waiter->start();
  QFuture<void> turn = waiter->future();
  if (!_locked) {
    _locked = true;
    waiter->finish();
  } else {
    _waiters.push_back(std::move(waiter));
  }
  return turn;
}

void AsyncLock::release() {
  if (_waiters.empty()) {
    _locked = false;
    return;
  }
  // The lock stays marked as held during the handover, so a newcomer queues up instead of
  // overtaking.
  auto next = std::move(_waiters.front());
  _waiters.pop_front();
  next->finish();
}

}  // namespace kelvo
