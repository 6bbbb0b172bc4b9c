// Asks the application before its main window closes. A page that guards the
// window installs a handler that completes with true (close) or false (keep);
// without one the window closes at once.
#pragma once

#include <QFuture>
#include <functional>

namespace kelvo {

class WindowCloseHook {
public:
  using Handler = std::function<QFuture<bool>()>;

  // Replaces the handler; an empty one lets every close request through.
  static void setHandler(Handler handler);
  // Asks the handler once; `decide` runs on the main thread with its answer
  // (true when no handler is set, or when the handler fails).
  static void ask(std::function<void(bool close)> decide);
  static bool hasHandler();
};

}  // namespace kelvo
