// The share picker's arithmetic: the size of a thumbnail in its box, the
// cells of its grids and which item a position names.
#pragma once

#include <QRectF>
#include <QString>

namespace kelvo::classroom_ui {

// The thumbnail box of a cell.
inline constexpr double thumbnailWidth = 140;
inline constexpr double thumbnailHeight = 84;

// The factor by which a thumbnail drawn to fill its 140x84 box is scaled about
// the box's centre: min(1.66 / r, r / 1.66) with r = width / height, and
// r = 1 when a side is 0 or less.
double thumbnailScale(double width, double height);
// The thumbnail's rectangle in a cell whose upper left is the origin.
QRectF thumbnailRect(double width, double height);

// A grid of three cells across `width`: 27 pixels at the left, 19 at the
// right, 24 between cells and rows, each cell 1.375 times as wide as high.
struct PickerGrid {
  double cellWidth = 0;
  double cellHeight = 0;
  QRectF cell(int index) const;
  double height(int cells) const;
};
PickerGrid pickerGrid(double width);

// A cell's label: the name, or the description, "-" and the name.
QString shareItemLabel(const QString& name, const QString& desc);

}  // namespace kelvo::classroom_ui
