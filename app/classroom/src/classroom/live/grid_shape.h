// The rows and columns of a grid of n tiles, shared by the video area and the
// live canvas so that the classroom and the broadcast arrange tiles alike.
#pragma once

namespace kelvo::classroom {

struct GridShape {
  int rows = 0;
  int columns = 0;

  friend bool operator==(const GridShape&, const GridShape&) = default;
};

// rows = ceil(sqrt(n + 1/4) - 1/2), the least r with r(r + 1) >= n;
// columns = ceil(sqrt(n)), the least c with c * c >= n; counted exactly, so
// that no rounding of the square roots can add a row or a column. None for n <= 0.
constexpr GridShape gridShape(int count) {
  if (count <= 0) return {};
  GridShape shape{1, 1};
  while (shape.rows * (shape.rows + 1) < count) ++shape.rows;
  while (shape.columns * shape.columns < count) ++shape.columns;
  return shape;
}

}  // namespace kelvo::classroom
