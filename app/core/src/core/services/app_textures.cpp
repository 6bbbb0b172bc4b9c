/*
 * Gives pages the texture store the host has set, or a lazily built empty one while there is none,
 * and creates views on whichever is current at the call.
 */
#include "core/services/app_textures.h"

#include "toolkit_qt/qt_task_runner.h"

namespace kelvo {

namespace {

toolkit::TextureStore* installed = nullptr;

}  // namespace

toolkit::TextureStore& AppTextures::store() {
  if (installed) return *installed;
  // Declared before the store built on it, so it is destroyed after it.
  static toolkit::app::QtTaskRunner runner;
  static toolkit::TextureStore empty(runner);
  return empty;
}

void AppTextures::setStore(toolkit::TextureStore* store) { installed = store; }

toolkit::app::TextureView* AppTextures::makeView(int64_t textureId, QWidget* parent) {
  return new toolkit::app::TextureView(store(), textureId, parent);
}

}  // namespace kelvo
