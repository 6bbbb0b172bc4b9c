// A window for the screens' tests: a navigator with a first page, the overlay
// layer above it and the fake clock, as the application's window has them.
#pragma once

#include "fake_clock.h"
#include "core/views/navigator.h"
#include "core/views/overlay_layer.h"

#include <QWidget>
#include <memory>

namespace kelvo::testing {

class ScreenHost {
public:
  // Shows a window of `size` with an empty first page.
  explicit ScreenHost(QSize size = QSize(1280, 800));
  ~ScreenHost();

  QWidget& window() { return *_window; }
  Navigator& navigator() { return *_navigator; }
  OverlayLayer& overlay() { return *_overlay; }
  // Pushes `page` over the first page and lets it show.
  void push(QWidget* page);
  // Lets posted events (deferred deletes, queued calls) run.
  static void settle();

private:
  std::unique_ptr<QWidget> _window;
  Navigator* _navigator;
  OverlayLayer* _overlay;
};

}  // namespace kelvo::testing
