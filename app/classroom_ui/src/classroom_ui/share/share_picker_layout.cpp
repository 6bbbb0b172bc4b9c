/*
 * Turns item sizes, a cell index and the available width into rectangles, filling the grid row by
 * row.
 */
#include "classroom_ui/share/share_picker_layout.h"

#include <algorithm>

namespace kelvo::classroom_ui {

namespace {

constexpr int columns = 3;
constexpr double spacing = 24;
constexpr double leftPadding = 27;
constexpr double rightPadding = 19;
constexpr double cellAspect = 1.375;

}  // namespace

double thumbnailScale(double width, double height) {
  const double r = (width <= 0 || height <= 0) ? 1.0 : width / height;
  // The two quotients are reciprocal, so the factor is at most 1, reached at r = 1.66; a square
  // gives 1 / 1.66 = 0.60 and 1920x1080 gives 1.66 / 1.78 = 0.93.
  return std::min(1.66 / r, r / 1.66);
}

QRectF thumbnailRect(double width, double height) {
  const double scale = thumbnailScale(width, height);
  QRectF rect(0, 0, thumbnailWidth * scale, thumbnailHeight * scale);
  rect.moveCenter(QPointF(thumbnailWidth / 2, thumbnailHeight / 2));
  return rect;
}

QRectF PickerGrid::cell(int index) const {
  const int row = index / columns;
  const int column = index % columns;
  return {leftPadding + column * (cellWidth + spacing), row * (cellHeight + spacing), cellWidth, cellHeight};
}

double PickerGrid::height(int cells) const {
  if (cells <= 0) return 0;
  // Rounds up: 4 cells give (4 + 2) / 3 = 2 rows with one gap between them.
  const int rows = (cells + columns - 1) / columns;
  return rows * cellHeight + (rows - 1) * spacing;
}

PickerGrid pickerGrid(double width) {
  PickerGrid grid;
  // A width of 514 leaves 514 - 46 - 48 = 420, so cells are 140 wide; below 94 they stay at 0
  // instead of going negative.
  grid.cellWidth = std::max(0.0, (width - leftPadding - rightPadding - spacing * (columns - 1)) / columns);
  grid.cellHeight = grid.cellWidth / cellAspect;
  return grid;
}

QString shareItemLabel(const QString& name, const QString& desc) {
  return desc.isEmpty() ? name : desc + QLatin1Char('-') + name;
}

}  // namespace kelvo::classroom_ui
