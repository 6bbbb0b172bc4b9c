// Small helpers for QFuture-based asynchronous steps on the main thread.
// A QFuture keeps one continuation only: attach at most one then() per future.
#pragma once

#include <QFuture>
#include <QPromise>
#include <QTimer>
#include <exception>
#include <memory>

namespace kelvo {

// A future that completes in a later turn of the event loop.
inline QFuture<void> nextTurn() {
  auto promise = std::make_shared<QPromise<void>>();
  promise->start();
  QFuture<void> future = promise->future();
  QTimer::singleShot(0, [promise] { promise->finish(); });
  return future;
}

template<class T>
QFuture<T> failedFuture(std::exception_ptr error) {
  QPromise<T> promise;
  QFuture<T> future = promise.future();
  promise.start();
  promise.setException(error);
  promise.finish();
  return future;
}

template<class T, class E>
QFuture<T> failedFuture(const E& error) {
  return failedFuture<T>(std::make_exception_ptr(error));
}

// A promise held by shared ownership, so that Qt's copyable callbacks can keep it.
template<class T>
std::shared_ptr<QPromise<T>> startedPromise() {
  auto promise = std::make_shared<QPromise<T>>();
  promise->start();
  return promise;
}

template<class T, class V>
void fulfil(QPromise<T>& promise, V&& value) {
  promise.addResult(std::forward<V>(value));
  promise.finish();
}

template<class T>
void fail(QPromise<T>& promise, std::exception_ptr error) {
  promise.setException(error);
  promise.finish();
}

}  // namespace kelvo
