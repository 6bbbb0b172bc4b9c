/*
 * Computes tile rectangles without touching any widget. Both layouts first fit the 16:9 box and
 * stop there, without tiles, if it is empty; tile sizes are then fractions of the box's width, so
 * they scale with the area. Results are in fractional pixels, and rounding is left to the caller.
 */
#include "classroom_ui/content/video_layout.h"

#include "classroom/live/grid_shape.h"

#include <algorithm>

namespace kelvo::classroom_ui {

namespace {

constexpr double wide = 16.0 / 9.0;

}  // namespace

QRectF videoBox(const QSizeF& area) {
  if (area.width() <= 0 || area.height() <= 0) return {};
  // The tighter side decides. An area of 1000 by 1000 gives a box of 1000 by 562.5 with its top at
  // 218.75.
  const double width = std::min(area.width(), area.height() * wide);
  const double height = width / wide;
  return {(area.width() - width) / 2, (area.height() - height) / 2, width, height};
}

GridLayout gridLayout(int count, const QSizeF& area) {
  GridLayout layout;
  layout.box = videoBox(area);
  const classroom::GridShape shape = classroom::gridShape(count);
  // Set before the early return, so the shape is known even while the area has no size.
  layout.rows = shape.rows;
  layout.columns = shape.columns;
  if (count <= 0 || layout.box.isEmpty()) return layout;
  const double bandHeight = layout.box.height() / shape.rows;
  // With 2 columns in a box 1600 wide a tile is 798.4 wide, and a full row leaves 1.6 free at each
  // side.
  const double tileWidth = (1.0 / shape.columns - 0.001) * layout.box.width();
  const double tileHeight = tileWidth / wide;
  for (int row = 0; row < shape.rows; ++row) {
    const int first = row * shape.columns;
    // The last row may be short: 5 tiles in 3 columns leave 2 for the second row, which is centred
    // on its own.
    const int inRow = std::min(count - first, shape.columns);
    if (inRow <= 0) break;
    const double bandTop = layout.box.top() + bandHeight * row;
    double top = bandTop;
    if (shape.rows == 1) {
      top = bandTop + (bandHeight - tileHeight) / 2;
    } else if (row == 0) {
      top = bandTop + bandHeight - tileHeight;
    }
    const double left = layout.box.left() + (layout.box.width() - tileWidth * inRow) / 2;
    for (int column = 0; column < inRow; ++column) {
      layout.tiles.emplace_back(left + tileWidth * column, top, tileWidth, tileHeight);
    }
  }
  return layout;
}

ShareLayout shareLayout(int cameraCount, bool fullScreen, const QSizeF& area) {
  ShareLayout layout;
  layout.box = videoBox(area);
  if (layout.box.isEmpty()) return layout;
  const double boxWidth = layout.box.width();
  const double shareWidth = (fullScreen ? 1.0 : 0.796) * boxWidth;
  const bool column = !fullScreen && cameraCount > 0;
  const double columnWidth = column ? 0.199 * boxWidth : 0.0;
  // With cameras the pair takes 0.995 of the box, so 4 pixels stay free at each side of a box 1600
  // wide.
  const double left = layout.box.left() + (boxWidth - shareWidth - columnWidth) / 2;
  layout.share = QRectF(left, layout.box.top(), shareWidth, shareWidth / wide);
  if (!column) return layout;
  const double tileHeight = columnWidth / wide;
  for (int i = 0; i < cameraCount; ++i) {
    layout.cameras.emplace_back(left + shareWidth, layout.box.top() + tileHeight * i, columnWidth, tileHeight);
  }
  return layout;
}

double textureAspect(double width, double height) {
  if (!(width > 0) || !(height > 0)) return wide;
  return width / height;
}

}  // namespace kelvo::classroom_ui
