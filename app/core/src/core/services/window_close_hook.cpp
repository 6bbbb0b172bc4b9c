#include "core/services/window_close_hook.h"

#include "core/log/log.h"

#include <QCoreApplication>

namespace kelvo {

namespace {

WindowCloseHook::Handler& installedHandler() {
  static WindowCloseHook::Handler handler;
  return handler;
}

}  // namespace

void WindowCloseHook::setHandler(Handler handler) { installedHandler() = std::move(handler); }

bool WindowCloseHook::hasHandler() { return static_cast<bool>(installedHandler()); }

std::optional<bool> WindowCloseHook::ask(std::function<void(bool close)> decide) {
  if (!installedHandler()) return true;
  QFuture<bool> answer = installedHandler()();
  if (answer.isFinished()) {
    try {
      return answer.isCanceled() || answer.resultCount() == 0 || answer.result();
    } catch (...) {
      logW(QStringLiteral("WindowCloseHook"), QStringLiteral("close handler failed; closing"));
      return true;
    }
  }
  // Cancellation is handled before failures: a failure handler ahead of it
  // would swallow the cancellation, and the window would wait for ever.
  answer.then(QCoreApplication::instance(), [decide](bool close) { decide(close); })
      .onCanceled(QCoreApplication::instance(), [decide] {
        // The question went away unanswered (its dialog was torn down): keep
        // the window; the next request asks again.
        logW(QStringLiteral("WindowCloseHook"), QStringLiteral("close question dropped; the window stays"));
        decide(false);
      })
      .onFailed(QCoreApplication::instance(), [decide] {
        logW(QStringLiteral("WindowCloseHook"), QStringLiteral("close handler failed; closing"));
        decide(true);
      });
  return std::nullopt;
}

}  // namespace kelvo
