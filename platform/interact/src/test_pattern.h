// The picture of a simulated stream: colour bars in a stream's own hues, a
// white bar that moves with every frame and a text box (the running clock), so
// that a texture shows at a glance whether video flows. Painting touches only
// the bar and the text box, so a frame costs little beside its copy.
//
//   TestPattern pattern(640, 360, Hash(stream_name));
//   const uint8_t* rgba = pattern.Paint(frame_number, "01:02.345");
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace ZEVO::INTERACT {

class TestPattern {
 public:
  // Sizes below 1 are taken as 1; `seed` picks the colours.
  TestPattern(int32_t width, int32_t height, uint32_t seed);

  int32_t width() const { return width_; }
  int32_t height() const { return height_; }

  // The pixels of frame `frame_number` with `text` (digits, ':', '.', '-' and
  // blanks) in its box: width * height * 4 bytes, RGBA, valid until the next Paint.
  const uint8_t* Paint(int64_t frame_number, std::string_view text);

  // Stable seed for a name, so that a stream keeps its colours.
  static uint32_t SeedOf(std::string_view name);

 private:
  void RestoreColumns(int32_t first, int32_t count);
  void FillColumns(int32_t first, int32_t count, const uint8_t rgba[4]);
  void DrawText(std::string_view text);

  int32_t width_;
  int32_t height_;
  int32_t bar_width_;
  int32_t glyph_scale_;
  std::vector<uint8_t> background_row_;
  std::vector<uint8_t> pixels_;
  int32_t bar_x_ = -1;
};

}  // namespace ZEVO::INTERACT
