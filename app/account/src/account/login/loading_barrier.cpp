/*
 * Keeps one shared flag alongside the overlay's loading indicator and signals its changes.
 */
#include "account/login/loading_barrier.h"

#include "core/views/overlay_layer.h"

namespace kelvo::account {

LoadingBarrier& LoadingBarrier::instance() {
  static LoadingBarrier barrier;
  return barrier;
}

void LoadingBarrier::show() {
  if (OverlayLayer* layer = OverlayLayer::current()) layer->showLoading();
  // A repeated call still reaches the overlay, but listeners hear only real changes.
  if (_shown) return;
  _shown = true;
  Q_EMIT shownChanged(true);
}

void LoadingBarrier::dismiss() {
  if (OverlayLayer* layer = OverlayLayer::current()) layer->dismissLoading();
  if (!_shown) return;
  _shown = false;
  Q_EMIT shownChanged(false);
}

}  // namespace kelvo::account
