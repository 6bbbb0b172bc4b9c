// Colour bars, the moving bar and the text box of a simulated picture.
#include "test_pattern.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace ZEVO::INTERACT {
namespace {

// Draws an RGBA picture that is kept between frames and repaired in place. The constructor builds
// one row of colour bars and copies it to every line; that row then stays unchanged as the source
// for erasing. Paint puts the background back where the white bar stood, draws the bar at its new
// place and draws the text box last. The object remembers the bar's position for the next call,
// and the returned pointer leads into its own buffer.
constexpr int kBars = 8;
constexpr int kTextCells = 12;
constexpr int kGlyphWidth = 5;
constexpr int kGlyphHeight = 7;
constexpr uint8_t kWhite[4] = {0xff, 0xff, 0xff, 0xff};

// 5 x 7 glyphs, one byte a row, the leftmost pixel in bit 4.
using Glyph = std::array<uint8_t, kGlyphHeight>;

struct GlyphEntry {
  char character;
  Glyph rows;
};

constexpr GlyphEntry kGlyphs[] = {
    {'0', {0x0e, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0e}}, {'1', {0x04, 0x0c, 0x04, 0x04, 0x04, 0x04, 0x0e}},
    {'2', {0x0e, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1f}}, {'3', {0x1e, 0x01, 0x01, 0x0e, 0x01, 0x01, 0x1e}},
    {'4', {0x02, 0x06, 0x0a, 0x12, 0x1f, 0x02, 0x02}}, {'5', {0x1f, 0x10, 0x1e, 0x01, 0x01, 0x11, 0x0e}},
    {'6', {0x06, 0x08, 0x10, 0x1e, 0x11, 0x11, 0x0e}}, {'7', {0x1f, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}},
    {'8', {0x0e, 0x11, 0x11, 0x0e, 0x11, 0x11, 0x0e}}, {'9', {0x0e, 0x11, 0x11, 0x0f, 0x01, 0x02, 0x0c}},
    {':', {0x00, 0x0c, 0x0c, 0x00, 0x0c, 0x0c, 0x00}}, {'.', {0x00, 0x00, 0x00, 0x00, 0x00, 0x0c, 0x0c}},
    {'-', {0x00, 0x00, 0x00, 0x1f, 0x00, 0x00, 0x00}},
};

// The glyph of a character; blank for one the font does not have.
Glyph GlyphOf(char c) {
  for (const GlyphEntry& entry : kGlyphs) {
    if (entry.character == c) return entry.rows;
  }
  return {};
}

// A saturated colour for a hue in degrees.
std::array<uint8_t, 4> HueColour(uint32_t hue) {
  const uint32_t sector = (hue % 360) / 60;
  // Within a 60-degree sector one channel climbs from 40 or drops from 220 by 3 per degree, so
  // both values stay inside a byte. Hue 90 is sector 1 with remainder 30: fall is 220 - 90 = 130
  // and the colour is {130, 220, 40, 255}.
  const auto rise = static_cast<uint8_t>(40 + (hue % 60) * 180 / 60);
  const auto fall = static_cast<uint8_t>(220 - (hue % 60) * 180 / 60);
  constexpr uint8_t kHigh = 220;
  constexpr uint8_t kLow = 40;
  switch (sector) {
    case 0:
      return {kHigh, rise, kLow, 0xff};
    case 1:
      return {fall, kHigh, kLow, 0xff};
    case 2:
      return {kLow, kHigh, rise, 0xff};
    case 3:
      return {kLow, fall, kHigh, 0xff};
    case 4:
      return {rise, kLow, kHigh, 0xff};
    default:
      return {kHigh, kLow, fall, 0xff};
  }
}

}  // namespace

uint32_t TestPattern::SeedOf(std::string_view name) {
  // This is the 32-bit FNV-1a hash, relying on unsigned wrap-around. The cast to uint8_t keeps
  // bytes above 0x7f from being sign-extended where char is signed, which would change the seed
  // between platforms.
  uint32_t hash = 2166136261u;
  for (char c : name) hash = (hash ^ static_cast<uint8_t>(c)) * 16777619u;
  return hash;
}

// The initialisers run in the order of the member declarations, so width_ and height_ are already
// clamped when the later ones use them. A 640 x 360 picture gets a bar 16 pixels wide, glyph scale
// 4 and rows of 2560 bytes.
TestPattern::TestPattern(int32_t width, int32_t height, uint32_t seed)
    : width_(std::max(width, 1)),
      height_(std::max(height, 1)),
      bar_width_(std::max(2, width_ / 40)),
      glyph_scale_(std::max(1, height_ / 90)),
      background_row_(static_cast<size_t>(width_) * 4),
      pixels_(static_cast<size_t>(width_) * static_cast<size_t>(height_) * 4) {
  for (int32_t x = 0; x < width_; ++x) {
    // Multiplying before dividing spreads rounding over the bars, and 64 bits keep the product
    // from overflowing. At width 640 each bar is 80 columns: x = 79 gives 0, x = 80 gives 1.
    const int bar = static_cast<int>(static_cast<int64_t>(x) * kBars / width_);
    // Eight steps of 45 degrees go once round the colour circle from the seed's hue. Reducing the
    // seed first keeps the sum small, and HueColour wraps what passes 360.
    const auto colour = HueColour(seed % 360 + static_cast<uint32_t>(bar) * 45);
    std::memcpy(&background_row_[static_cast<size_t>(x) * 4], colour.data(), 4);
  }
  for (int32_t y = 0; y < height_; ++y) {
    std::memcpy(&pixels_[static_cast<size_t>(y) * background_row_.size()], background_row_.data(),
                background_row_.size());
  }
}

// Since the background is the same on every line, one stored row restores any column range. The
// caller must keep first + count within the width; nothing is checked here.
void TestPattern::RestoreColumns(int32_t first, int32_t count) {
  const size_t row_bytes = background_row_.size();
  const size_t offset = static_cast<size_t>(first) * 4;
  const size_t bytes = static_cast<size_t>(count) * 4;
  for (int32_t y = 0; y < height_; ++y) {
    std::memcpy(&pixels_[static_cast<size_t>(y) * row_bytes + offset], &background_row_[offset], bytes);
  }
}

void TestPattern::FillColumns(int32_t first, int32_t count, const uint8_t rgba[4]) {
  const size_t row_bytes = background_row_.size();
  for (int32_t y = 0; y < height_; ++y) {
    uint8_t* pixel = &pixels_[static_cast<size_t>(y) * row_bytes + static_cast<size_t>(first) * 4];
    for (int32_t x = 0; x < count; ++x, pixel += 4) std::memcpy(pixel, rgba, 4);
  }
}

void TestPattern::DrawText(std::string_view text) {
  const int32_t scale = glyph_scale_;
  const int32_t margin = scale * 2;
  const int32_t cell = (kGlyphWidth + 1) * scale;
  // At scale 4 the margin is 8 and a cell 24, so the box spans columns 8 to 299 and rows 8 to 43.
  // On a small picture it is cut at the edges.
  const int32_t box_right = std::min(width_, margin + kTextCells * cell + scale);
  const int32_t box_bottom = std::min(height_, margin + (kGlyphHeight + 2) * scale);
  const size_t row_bytes = background_row_.size();
  for (int32_t y = std::min(margin, height_); y < box_bottom; ++y) {
    for (int32_t x = std::min(margin, width_); x < box_right; ++x) {
      uint8_t* pixel = &pixels_[static_cast<size_t>(y) * row_bytes + static_cast<size_t>(x) * 4];
      pixel[0] = pixel[1] = pixel[2] = 0;
      pixel[3] = 0xff;
    }
  }
  // Text beyond twelve characters is dropped, because the box has no more cells.
  const size_t cells = std::min(text.size(), static_cast<size_t>(kTextCells));
  for (size_t i = 0; i < cells; ++i) {
    const Glyph glyph = GlyphOf(text[i]);
    const int32_t left = margin + scale + static_cast<int32_t>(i) * cell;
    for (int32_t row = 0; row < kGlyphHeight; ++row) {
      for (int32_t column = 0; column < kGlyphWidth; ++column) {
        // Column 0 tests bit 4 and column 4 tests bit 0; a clear bit leaves the black box showing.
        if ((glyph[static_cast<size_t>(row)] & (0x10 >> column)) == 0) continue;
        for (int32_t dy = 0; dy < scale; ++dy) {
          const int32_t y = margin + scale + row * scale + dy;
          // Glyph pixels are clipped to the box, which itself lies inside the picture, so tiny
          // pictures are not written out of bounds.
          if (y >= box_bottom) break;
          for (int32_t dx = 0; dx < scale; ++dx) {
            const int32_t x = left + column * scale + dx;
            if (x >= box_right) break;
            std::memcpy(&pixels_[static_cast<size_t>(y) * row_bytes + static_cast<size_t>(x) * 4], kWhite, 4);
          }
        }
      }
    }
  }
}

const uint8_t* TestPattern::Paint(int64_t frame_number, std::string_view text) {
  const int32_t step = std::max(1, width_ / 60);
  const int32_t span = std::max(1, width_ - bar_width_ + 1);
  // The span stops the bar at the last place where it fits whole. At width 640 the step is 10 and
  // the span 625, so frame 62 is at 620 and frame 63 wraps to 630 % 625 = 5. Negative frame
  // numbers count as 0.
  const auto x = static_cast<int32_t>((frame_number < 0 ? 0 : frame_number) * step % span);
  const int32_t count = std::min(bar_width_, width_ - x);
  // The old bar must go before the new one is drawn, since neighbouring positions can overlap. The
  // text follows both, because the bar crosses its box; bar_x_ is -1 before the first frame, when
  // there is nothing to erase.
  if (bar_x_ >= 0) RestoreColumns(bar_x_, std::min(bar_width_, width_ - bar_x_));
  FillColumns(x, count, kWhite);
  bar_x_ = x;
  DrawText(text);
  return pixels_.data();
}

}  // namespace ZEVO::INTERACT
