// Where the live canvas places each stream: the grid without a share, the share
// layout with one. All divisions drop the fraction.
#pragma once

#include <vector>

namespace kelvo::classroom {

struct Tile {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;

  friend bool operator==(const Tile&, const Tile&) = default;
};

// One tile per entry, in entry order: rows centred horizontally (a short last
// row too), the block of rows centred vertically, tiles of the canvas's aspect.
std::vector<Tile> gridTiles(int count, int canvasWidth, int canvasHeight);

struct ShareTiles {
  Tile share;
  // One per camera entry; none when the share fills the canvas.
  std::vector<Tile> cameras;
};

// The share at four fifths of the canvas under a top row of up to five
// cameras, further cameras down the right edge; or the share alone on the
// whole canvas.
ShareTiles shareTiles(int cameraCount, int canvasWidth, int canvasHeight, bool fullScreen);

}  // namespace kelvo::classroom
