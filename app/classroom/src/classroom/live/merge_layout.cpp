/*
 * Computes tile rectangles in whole pixels from nothing but a count and the canvas size, so equal
 * input gives equal tiles. Callers match tiles to streams by index, which makes the order of the
 * push_back calls part of the result.
 */
#include "classroom/live/merge_layout.h"

#include "classroom/live/grid_shape.h"

#include <algorithm>

namespace kelvo::classroom {

std::vector<Tile> gridTiles(int count, int canvasWidth, int canvasHeight) {
  std::vector<Tile> tiles;
  if (count <= 0) return tiles;
  // The classroom's video area arranges its tiles in the same rows and columns.
  const auto [rows, columns] = gridShape(count);
  // Five tiles on 1280 by 720 make 2 rows of 3 columns, each tile 426 by 239. The last row holds
  // two, so it starts at x = (1280 - 852) / 2 = 214, with y = 239 + (720 - 478) / 2 = 360.
  const int tileWidth = canvasWidth / columns;
  const int tileHeight = static_cast<int>(static_cast<long long>(tileWidth) * canvasHeight / canvasWidth);
  for (int row = 0; row < rows; ++row) {
    const int inRow = std::min(count - row * columns, columns);
    for (int column = 0; column < columns && row * columns + column < count; ++column) {
      tiles.push_back({(canvasWidth - tileWidth * inRow) / 2 + tileWidth * column,
                       tileHeight * row + (canvasHeight - tileHeight * rows) / 2, tileWidth, tileHeight});
    }
  }
  return tiles;
}

ShareTiles shareTiles(int cameraCount, int canvasWidth, int canvasHeight, bool fullScreen) {
  ShareTiles layout;
  if (fullScreen) {
    layout.share = {0, 0, canvasWidth, canvasHeight};
    return layout;
  }
  // Up to five cameras leave the share centred, at x = 128 on a width of 1280. From the sixth on
  // it moves to the left edge, which frees the right fifth for the side column.
  layout.share = {cameraCount <= 5 ? canvasWidth / 10 : 0, canvasHeight / 5, canvasWidth * 4 / 5,
                  canvasHeight * 4 / 5};
  const int tileWidth = canvasWidth / 5;
  const int tileHeight = canvasHeight / 5;
  const int topRow = std::min(cameraCount, 5);
  for (int i = 0; i < topRow; ++i) {
    layout.cameras.push_back({(canvasWidth - tileWidth * topRow) / 2 + tileWidth * i, 0, tileWidth, tileHeight});
  }
  for (int i = 0; i < cameraCount - topRow; ++i) {
    layout.cameras.push_back({tileWidth * 4, (i + 1) * tileHeight, tileWidth, tileHeight});
  }
  return layout;
}

}  // namespace kelvo::classroom
