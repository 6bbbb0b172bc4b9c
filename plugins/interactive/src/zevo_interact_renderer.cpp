// Frames copied into a renderer's storage and handed to the toolkit under its lock.
#include "zevo_interact_renderer.h"

#include <cstdio>
#include <cstring>
#include <new>

namespace zevo_interact_plugin {
namespace {

// Copies frames into storage the renderer owns and lends that storage to the toolkit. Update
// writes under mutex_ and then marks the texture; CopyPixelBuffer takes the same lock and, when
// there are pixels, returns with it held. The toolkit ends the loan by calling Unlock through the
// buffer's release callback.
void Unlock(void* mutex) { static_cast<std::mutex*>(mutex)->unlock(); }

}  // namespace

ZEVOInteractRenderer::ZEVOInteractRenderer(toolkit::TextureRegistrar* textures)
    : textures_(textures),
      pixel_buffer_{nullptr, 0, 0, Unlock, &mutex_},
      texture_id_(textures->RegisterTexture(toolkit::PixelBufferTexture(
          [this](size_t width, size_t height) { return CopyPixelBuffer(width, height); }))) {}

ZEVOInteractRenderer::~ZEVOInteractRenderer() { std::printf("Release ZEVOInteractRenderer--\n"); }

bool ZEVOInteractRenderer::AcceptsSize(int32_t width, int32_t height) {
  return width >= 0 && height >= 0 && width <= kMaxSide && height <= kMaxSide;
}

bool ZEVOInteractRenderer::Update(const ZEVO::INTERACT::VideoFrameInfo& frame) {
  if (!AcceptsSize(frame.width, frame.height)) {
    std::printf("[Plugin] a frame of %dx%d is refused\n", frame.width, frame.height);
    return false;
  }
  const auto width = static_cast<size_t>(frame.width);
  const auto height = static_cast<size_t>(frame.height);
  {
    std::lock_guard lock(mutex_);
    // At an unchanged size the storage is kept, so a frame without data leaves the previous
    // picture.
    if (width != pixel_buffer_.width || height != pixel_buffer_.height) {
      // Four bytes a pixel: the largest frame, 16384 by 16384, takes 1073741824 bytes, which
      // size_t holds.
      const size_t bytes = width * height * 4;
      // Zeroed, so that a new size without pixels shows black instead of old memory.
      std::unique_ptr<uint8_t[]> storage(bytes == 0 ? nullptr : new (std::nothrow) uint8_t[bytes]());
      if (bytes != 0 && storage == nullptr) {
        std::printf("[Plugin] no memory for a frame of %zux%zu, it is dropped\n", width, height);
        return false;
      }
      storage_ = std::move(storage);
      byte_count_ = bytes;
      pixel_buffer_.width = width;
      pixel_buffer_.height = height;
      pixel_buffer_.buffer = storage_.get();
    }
    if (frame.data != nullptr && byte_count_ != 0) {
      // The source must hold byte_count_ bytes with no padding between rows.
      std::memcpy(storage_.get(), frame.data, byte_count_);
      pixel_buffer_.buffer = storage_.get();
    }
  }
  textures_->MarkTextureFrameAvailable(texture_id_);
  return true;
}

const toolkit::PixelBuffer* ZEVOInteractRenderer::CopyPixelBuffer(size_t /*width*/, size_t /*height*/) {
  mutex_.lock();
  if (pixel_buffer_.buffer == nullptr) {
    // Without a buffer no release callback follows, so the lock is given back here.
    mutex_.unlock();
    return nullptr;
  }
  return &pixel_buffer_;
}

void ZEVOInteractRenderer::UnregisterTexture() {
  if (!registered_) return;
  registered_ = false;
  // Called without mutex_, which a copy in progress may still need.
  textures_->UnregisterTexture(texture_id_);
}

}  // namespace zevo_interact_plugin
