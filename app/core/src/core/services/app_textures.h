// The host's textures, as the application's pages see them: the store that the
// plug-ins register their textures in, set once at start-up, and views that
// show one texture by its id.
#pragma once

#include "toolkit/texture_store.h"
#include "toolkit_qt/texture_view.h"

#include <cstdint>

class QWidget;

namespace kelvo {

class AppTextures {
public:
  // The host's store; before one is set, a store in which no texture exists.
  static toolkit::TextureStore& store();
  // Not owned; nullptr goes back to the empty store.
  static void setStore(toolkit::TextureStore* store);
  // A view of `textureId` in the current store; it draws nothing until the
  // texture exists and has a frame.
  static toolkit::app::TextureView* makeView(int64_t textureId, QWidget* parent = nullptr);
};

}  // namespace kelvo
