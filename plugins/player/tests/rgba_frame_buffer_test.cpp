// Frame copies into the renderer's buffer, including the failures.
#include "rgba_frame_buffer.h"

#include <gtest/gtest.h>

#include <vector>

namespace zevo_player_plugin {
namespace {

// Checks that RgbaFrameBuffer packs padded rows and what its record holds after a refused frame, a
// failed allocation, missing pixels or Clear. Padded builds the source frames: byte x of row y is
// y * 16 + x, and the bytes after the row are 0xEE, so a row read from the wrong offset shows up
// in the values.
std::vector<uint8_t> Padded(int width, int height, int line_size) {
  std::vector<uint8_t> pixels(static_cast<size_t>(line_size) * height, 0xEE);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width * 4; ++x) pixels[y * line_size + x] = static_cast<uint8_t>(y * 16 + x);
  }
  return pixels;
}

TEST(RgbaFrameBuffer, CopiesRowsByTheirLineSizeIntoPackedRows) {
  RgbaFrameBuffer buffer;
  // Three pixels take 12 bytes, so each 16-byte line ends in 4 bytes of padding and the packed
  // copy is 24 bytes.
  const auto pixels = Padded(3, 2, 16);
  ASSERT_TRUE(buffer.CopyFrame(pixels.data(), 16, 3, 2));
  ASSERT_NE(buffer.record().buffer, nullptr);
  EXPECT_EQ(buffer.record().width, 3u);
  EXPECT_EQ(buffer.record().height, 2u);
  EXPECT_EQ(buffer.size_bytes(), 24u);
  for (int y = 0; y < 2; ++y) {
    // Row 1 starts at byte 16 in the source but at 12 in the copy; a plain block copy would leave
    // 0xEE there.
    for (int x = 0; x < 12; ++x) EXPECT_EQ(buffer.record().buffer[y * 12 + x], y * 16 + x);
  }
}

TEST(RgbaFrameBuffer, BadFramesAreDroppedAndKeepTheLastFrame) {
  RgbaFrameBuffer buffer;
  const auto pixels = Padded(2, 2, 8);
  ASSERT_TRUE(buffer.CopyFrame(pixels.data(), 8, 2, 2));
  const uint8_t* kept = buffer.record().buffer;
  // A row of two pixels needs 8 bytes, and the line size offers 4.
  EXPECT_FALSE(buffer.CopyFrame(pixels.data(), 4, 2, 2)) << "line shorter than a row";
  EXPECT_FALSE(buffer.CopyFrame(pixels.data(), 8, 0, 2));
  EXPECT_FALSE(buffer.CopyFrame(pixels.data(), 8, 2, -1));
  // The same pointer shows that the refused frames did not even replace the allocation.
  EXPECT_EQ(buffer.record().buffer, kept);
  EXPECT_EQ(buffer.record().width, 2u);
}

TEST(RgbaFrameBuffer, FailedAllocationLeavesNoPointerAndNoSize) {
  bool fail = false;
  // The allocator reads fail through a reference, so the test can switch failure on and off for
  // the same buffer.
  RgbaFrameBuffer buffer(
      [&fail](size_t bytes) { return fail ? nullptr : RgbaFrameBuffer::AllocateWithoutThrowing(bytes); });
  const auto big = Padded(8, 4, 32);
  ASSERT_TRUE(buffer.CopyFrame(big.data(), 32, 8, 4));
  fail = true;
  const auto small = Padded(2, 2, 8);
  // Going from 128 to 16 bytes asks for new memory. When that fails, the old frame is not kept,
  // unlike after a bad frame.
  EXPECT_FALSE(buffer.CopyFrame(small.data(), 8, 2, 2));
  EXPECT_EQ(buffer.record().buffer, nullptr);
  EXPECT_EQ(buffer.record().width, 0u);
  EXPECT_EQ(buffer.record().height, 0u);
  EXPECT_EQ(buffer.size_bytes(), 0u);
  fail = false;
  EXPECT_TRUE(buffer.CopyFrame(small.data(), 8, 2, 2)) << "the next frame gets memory again";
}

TEST(RgbaFrameBuffer, ANewSizeWithoutPixelsHandsOutNothingRatherThanTheOldBuffer) {
  RgbaFrameBuffer buffer;
  const auto pixels = Padded(4, 4, 16);
  ASSERT_TRUE(buffer.CopyFrame(pixels.data(), 16, 4, 4));
  // Null pixels with a valid size count as success: the size becomes 2 * 2 * 4 = 16 bytes, but the
  // record offers no pointer, so a reader must check it before use.
  EXPECT_TRUE(buffer.CopyFrame(nullptr, 8, 2, 2));
  EXPECT_EQ(buffer.record().buffer, nullptr);
  EXPECT_EQ(buffer.size_bytes(), 16u);
}

TEST(RgbaFrameBuffer, ClearFreesThePixels) {
  RgbaFrameBuffer buffer;
  const auto pixels = Padded(2, 2, 8);
  buffer.CopyFrame(pixels.data(), 8, 2, 2);
  // Afterwards the record looks as it does after a failed allocation: no pointer and a byte size
  // of zero.
  buffer.Clear();
  EXPECT_EQ(buffer.record().buffer, nullptr);
  EXPECT_EQ(buffer.size_bytes(), 0u);
}

}  // namespace
}  // namespace zevo_player_plugin
