// Asynchronous steps written as coroutines over QFuture: a coroutine returns
// `Co<T>`, whose future callers keep or await, and `co_await` on a QFuture or
// a `Co` resumes on the main thread in a later turn of the event loop, also
// when the future had already finished.
//
//   Co<int> lessonLength() {
//     const QString url = co_await api.playAddress();   // rethrows the call's error
//     co_return co_await player.open(url);
//   }
//   QFuture<int> length = lessonLength().future();
//
// A coroutine frame does not keep the object whose member it is: a member that
// awaits holds a guard (weak pointer or QPointer) and checks it after each wait.
// Do not await a future whose promise only a posted event holds (nextTurn()):
// if the application ends first, Qt drops that event under its event-list
// lock, and the cancelled future's watcher would post under the same lock.
#pragma once

#include <QFuture>
#include <QFutureWatcher>
#include <QPromise>
#include <coroutine>
#include <exception>
#include <memory>
#include <stdexcept>
#include <utility>

namespace kelvo {

// Awaiting a cancelled future throws this; a coroutine that lets it escape
// ends its own future as cancelled.
class FutureCanceled : public std::runtime_error {
public:
  FutureCanceled() : std::runtime_error("cancelled") {}
};

template<class T>
class Co;

namespace detail {

template<class T>
struct CoPromiseBase {
  QPromise<T> promise;

  CoPromiseBase() { promise.start(); }
  std::suspend_never initial_suspend() noexcept { return {}; }
  std::suspend_never final_suspend() noexcept { return {}; }
  void unhandled_exception() {
    try {
      throw;
    } catch (const FutureCanceled&) {
      promise.future().cancel();
    } catch (...) {
      promise.setException(std::current_exception());
    }
    promise.finish();
  }
};

template<class T>
struct CoPromise : CoPromiseBase<T> {
  Co<T> get_return_object();
  template<class V>
  void return_value(V&& value) {
    this->promise.addResult(std::forward<V>(value));
    this->promise.finish();
  }
};

template<>
struct CoPromise<void> : CoPromiseBase<void> {
  Co<void> get_return_object();
  void return_void() { promise.finish(); }
};

// Resumes through a watcher, whose notifications are posted events: the
// coroutine goes on in a later turn of the loop, never inside the caller.
template<class T>
struct FutureAwaiter {
  QFuture<T> future;

  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<> handle) {
    auto* watcher = new QFutureWatcher<T>();
    QObject::connect(watcher, &QFutureWatcherBase::finished, watcher, [watcher, handle] {
      watcher->deleteLater();
      handle.resume();
    });
    watcher->setFuture(future);
  }
  T await_resume() {
    future.waitForFinished();  // rethrows the future's error
    if (future.isCanceled()) throw FutureCanceled();
    if constexpr (!std::is_void_v<T>) return future.result();
  }
};

}  // namespace detail

template<class T>
class [[nodiscard]] Co {
public:
  using promise_type = detail::CoPromise<T>;

  explicit Co(QFuture<T> future) : _future(std::move(future)) {}
  QFuture<T> future() const { return _future; }
  operator QFuture<T>() const { return _future; }  // NOLINT: a Co is its future
  bool isFinished() const { return _future.isFinished(); }

private:
  QFuture<T> _future;
};

namespace detail {
template<class T>
Co<T> CoPromise<T>::get_return_object() {
  return Co<T>(this->promise.future());
}
inline Co<void> CoPromise<void>::get_return_object() { return Co<void>(promise.future()); }
}  // namespace detail

template<class T>
detail::FutureAwaiter<T> operator co_await(QFuture<T> future) {
  return {std::move(future)};
}

template<class T>
detail::FutureAwaiter<T> operator co_await(const Co<T>& task) {
  return {task.future()};
}

// Starts a coroutine whose result nobody waits for.
template<class T>
void detach(const Co<T>&) {}

// A one-shot outcome that one side completes and others await (a completer).
class Completer {
public:
  Completer() : _promise(std::make_shared<QPromise<void>>()) { _promise->start(); }

  QFuture<void> future() const { return _promise->future(); }
  bool isCompleted() const { return _promise->future().isFinished(); }
  void complete() const {
    if (!isCompleted()) _promise->finish();
  }
  void completeError(std::exception_ptr error) const {
    if (isCompleted()) return;
    _promise->setException(error);
    _promise->finish();
  }
  void cancel() const {
    if (isCompleted()) return;
    _promise->future().cancel();
    _promise->finish();
  }

private:
  std::shared_ptr<QPromise<void>> _promise;
};

}  // namespace kelvo
