// One registered texture and the pixels behind it: the newest frame of a
// stream, or the thumbnail of a screen or window.
//
//   auto renderer = std::make_shared<ZEVOInteractRenderer>(registrar->texture_registrar());
//   renderer->Update(frame);              // a library thread: copy, then mark the frame available
//   renderer->UnregisterTexture();        // platform thread, before the last reference goes
//
// The texture's copy callback gets the pixel buffer with the renderer's lock
// held; the buffer's release callback unlocks it, so a frame never changes
// while the toolkit copies it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>

#include "toolkit/pixel_buffer_texture.h"
#include "toolkit/texture_registrar.h"
#include "zevo_interact/interact_types.h"

namespace zevo_interact_plugin {

class ZEVOInteractRenderer {
 public:
  // The largest width or height of a frame that the renderer holds.
  static constexpr int32_t kMaxSide = 16384;

  // Registers the texture at once; its id is known from then on.
  explicit ZEVOInteractRenderer(toolkit::TextureRegistrar* textures);
  // Writes "Release ZEVOInteractRenderer--"; the texture must be unregistered by then.
  ~ZEVOInteractRenderer();
  ZEVOInteractRenderer(const ZEVOInteractRenderer&) = delete;
  ZEVOInteractRenderer& operator=(const ZEVOInteractRenderer&) = delete;

  int64_t texture_id() const { return texture_id_; }

  // Sizes from 0 to kMaxSide on each side.
  static bool AcceptsSize(int32_t width, int32_t height);
  // Takes the frame's size (new storage, black, when it changed) and copies its
  // pixels when it has any, then marks a new frame. False, with a log line and
  // no change, for a size it does not accept or cannot allocate.
  bool Update(const ZEVO::INTERACT::VideoFrameInfo& frame);
  // The texture's copy callback (toolkit's thread): null while there are no pixels.
  const toolkit::PixelBuffer* CopyPixelBuffer(size_t width, size_t height);
  // Takes the texture out of the registrar, waiting for a copy in progress;
  // once is enough. Platform thread.
  void UnregisterTexture();

 private:
  toolkit::TextureRegistrar* textures_;
  // Before the texture: its copy callback may run as soon as it is registered.
  std::mutex mutex_;  // guards pixel_buffer_, byte_count_ and storage_, from an update or a copy to its release
  toolkit::PixelBuffer pixel_buffer_;
  size_t byte_count_ = 0;
  std::unique_ptr<uint8_t[]> storage_;
  const int64_t texture_id_;
  bool registered_ = true;
};

}  // namespace zevo_interact_plugin
