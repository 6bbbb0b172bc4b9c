// The renderer's copy of the newest frame, as the pixel-buffer record that the
// texture hands out. Not thread-safe: the renderer holds its lock around it.
//
//   RgbaFrameBuffer buffer;
//   buffer.CopyFrame(pixels, line_size, 1280, 720);   // engine's render thread
//   const toolkit::PixelBuffer& record = buffer.record();
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "toolkit/pixel_buffer_texture.h"

namespace zevo_player_plugin {

class RgbaFrameBuffer {
 public:
  // Null when the memory cannot be had.
  using Allocate = std::function<std::unique_ptr<uint8_t[]>(size_t bytes)>;

  explicit RgbaFrameBuffer(Allocate allocate = AllocateWithoutThrowing);

  // Copies a frame row by row, `line_size` bytes apart in the source, packed in
  // the buffer; reallocates when the size changes. False when the frame is
  // dropped: bad size or line size, or no memory for the new size (the record
  // then has no pixels and size 0 x 0, never a pointer to freed memory).
  bool CopyFrame(const uint8_t* pixels, int32_t line_size, int32_t width, int32_t height);
  // Frees the pixels; the record has none afterwards.
  void Clear();

  // Pixels null until a frame has been copied.
  toolkit::PixelBuffer& record() { return record_; }
  size_t size_bytes() const { return size_bytes_; }

  static std::unique_ptr<uint8_t[]> AllocateWithoutThrowing(size_t bytes);

 private:
  Allocate allocate_;
  std::unique_ptr<uint8_t[]> pixels_;
  size_t size_bytes_ = 0;
  toolkit::PixelBuffer record_;
};

}  // namespace zevo_player_plugin
