// Frame copies into the renderer's buffer.
#include "rgba_frame_buffer.h"

#include <cstdio>
#include <cstring>
#include <limits>
#include <new>

namespace zevo_player_plugin {

namespace {

// Keeps one tightly packed four-byte-per-pixel copy of the newest frame. CopyFrame checks the
// dimensions, replaces the memory only when they differ from the record's, then copies the rows
// and publishes the pointer in the record. Clear returns memory, size and record to empty
// together.
constexpr size_t kBytesPerPixel = 4;

}  // namespace

RgbaFrameBuffer::RgbaFrameBuffer(Allocate allocate) : allocate_(std::move(allocate)) {}

std::unique_ptr<uint8_t[]> RgbaFrameBuffer::AllocateWithoutThrowing(size_t bytes) {
  return std::unique_ptr<uint8_t[]>(new (std::nothrow) uint8_t[bytes]);
}

void RgbaFrameBuffer::Clear() {
  pixels_.reset();
  size_bytes_ = 0;
  record_.buffer = nullptr;
  record_.width = 0;
  record_.height = 0;
}

bool RgbaFrameBuffer::CopyFrame(const uint8_t* pixels, int32_t line_size, int32_t width, int32_t height) {
  if (width <= 0 || height <= 0) return false;
  const size_t row_bytes = static_cast<size_t>(width) * kBytesPerPixel;
  // Divides instead of multiplying, so the test itself cannot overflow. 1280x720 gives rows of
  // 5120 bytes and 3686400 in total.
  if (static_cast<size_t>(height) > std::numeric_limits<size_t>::max() / row_bytes) return false;
  if (static_cast<size_t>(width) != record_.width || static_cast<size_t>(height) != record_.height) {
    // Emptied before allocating: a failure leaves 0 x 0, so the next frame of this size tries
    // again.
    Clear();
    pixels_ = allocate_(row_bytes * static_cast<size_t>(height));
    if (!pixels_) {
      std::printf("ZEVOPlayerRenderer: no memory for a %dx%d frame, dropped\n", width, height);
      return false;
    }
    size_bytes_ = row_bytes * static_cast<size_t>(height);
    record_.width = static_cast<size_t>(width);
    record_.height = static_cast<size_t>(height);
  }
  if (pixels == nullptr) return true;
  if (line_size < 0 || static_cast<size_t>(line_size) < row_bytes) {
    std::printf("ZEVOPlayerRenderer: line size %d too short for width %d, frame dropped\n", line_size, width);
    return false;
  }
  // With width 2 and line size 12, row 1 is read at byte 12 and written at byte 8.
  for (size_t row = 0; row < static_cast<size_t>(height); ++row) {
    std::memcpy(pixels_.get() + row * row_bytes, pixels + row * static_cast<size_t>(line_size), row_bytes);
  }
  record_.buffer = pixels_.get();
  return true;
}

}  // namespace zevo_player_plugin
