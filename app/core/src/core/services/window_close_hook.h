// Asks the application before its main window closes. A page that guards the
// window installs a handler that completes with true (close) or false (keep);
// without one the window closes at once.
#pragma once

#include <QFuture>
#include <functional>
#include <optional>

namespace kelvo {

class WindowCloseHook {
public:
  using Handler = std::function<QFuture<bool>()>;

  // Replaces the handler; an empty one lets every close request through.
  static void setHandler(Handler handler);
  // Asks the handler once; `decide` runs on the main thread with its answer
  // (true when no handler is set, or when the handler fails; false when its
  // answer is cancelled, e.g. the question was torn down). An answer that
  // is there at once is returned instead, and `decide` is not called, so that
  // the close request itself can be decided.
  static std::optional<bool> ask(std::function<void(bool close)> decide);
  static bool hasHandler();
};

}  // namespace kelvo
