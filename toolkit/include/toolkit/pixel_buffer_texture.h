// A texture whose frames the plug-in hands out as RGBA pixel buffers.
//
//   toolkit::PixelBufferTexture texture([this](size_t width, size_t height) -> const toolkit::PixelBuffer* {
//     mutex_.lock();                       // held until the consumer has copied the pixels
//     if (!buffer_.buffer) { mutex_.unlock(); return nullptr; }
//     return &buffer_;                     // buffer_.release_callback unlocks mutex_
//   });
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "toolkit/export.h"

namespace toolkit {

struct TOOLKIT_EXPORT PixelBuffer {
  const uint8_t* buffer = nullptr;  // width * height * 4 bytes, RGBA, rows packed
  size_t width = 0;
  size_t height = 0;
  // Called once the consumer has copied the pixels; until then they must stay
  // unchanged. May be null.
  void (*release_callback)(void* release_context) = nullptr;
  void* release_context = nullptr;
};

class TOOLKIT_EXPORT PixelBufferTexture {
 public:
  // Gets the size the consumer would like (a hint); returns the current frame
  // or null when there is none yet.
  using CopyBufferCallback = std::function<const PixelBuffer*(size_t width, size_t height)>;

  explicit PixelBufferTexture(CopyBufferCallback copy_buffer) : copy_buffer_(std::move(copy_buffer)) {}

  const PixelBuffer* CopyPixelBuffer(size_t width, size_t height) const {
    return copy_buffer_ ? copy_buffer_(width, height) : nullptr;
  }

 private:
  CopyBufferCallback copy_buffer_;
};

}  // namespace toolkit
