// Where plug-ins register the textures that the application shows by id.
//
//   int64_t id = registrar->texture_registrar()->RegisterTexture(toolkit::PixelBufferTexture(copy));
//   registrar->texture_registrar()->MarkTextureFrameAvailable(id);   // after each new frame
//   registrar->texture_registrar()->UnregisterTexture(id);           // before the pixels go away
//
// RegisterTexture and MarkTextureFrameAvailable may be called from any thread.
// UnregisterTexture waits for a copy of that texture in progress; after it
// returns the copy callback is never called again. Do not call it from inside
// the copy callback or while holding the lock that the copy callback takes.
#pragma once

#include <cstdint>

#include "toolkit/export.h"
#include "toolkit/pixel_buffer_texture.h"

namespace toolkit {

class TOOLKIT_EXPORT TextureRegistrar {
 public:
  virtual ~TextureRegistrar() = default;
  // Ids start at 1 and are never reused.
  virtual int64_t RegisterTexture(PixelBufferTexture texture) = 0;
  // False for an unknown id.
  virtual bool MarkTextureFrameAvailable(int64_t texture_id) = 0;
  virtual bool UnregisterTexture(int64_t texture_id) = 0;
};

}  // namespace toolkit
