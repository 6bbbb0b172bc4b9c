// Where the video area puts its tiles: the grid of camera tiles without a
// share, the share tile with a column of camera tiles beside it with one.
// Every layout is a 16:9 box, as large as fits in the area and centred in it.
#pragma once

#include <QRectF>
#include <QSizeF>
#include <vector>

namespace kelvo::classroom_ui {

// The largest 16:9 rectangle inside `area`, centred in it.
QRectF videoBox(const QSizeF& area);

struct GridLayout {
  QRectF box;
  int rows = 0;
  int columns = 0;
  // One per stream, in list order, in the area's coordinates.
  std::vector<QRectF> tiles;
};

// n tiles in rows of `columns`, each row's tiles centred as a group; one row
// is centred vertically, with several the first row sits at the bottom of its
// band and the later rows at the top of theirs, so that the rows meet in the
// middle. A tile is (1 / columns - 0.001) of the box wide, 16:9.
GridLayout gridLayout(int count, const QSizeF& area);

struct ShareLayout {
  QRectF box;
  QRectF share;
  // One per camera stream, top to bottom; none in full screen. Tiles past the
  // box's lower edge are cut off by it.
  std::vector<QRectF> cameras;
};

// The share 0.796 of the box wide (the whole box in full screen) and, when
// there are cameras, a column 0.199 wide beside it; the pair at the top of
// the box, centred across it.
ShareLayout shareLayout(int cameraCount, bool fullScreen, const QSizeF& area);

// The ratio at which a texture is shown: width / height, or 16:9 when either
// side is unknown or not above 0.
double textureAspect(double width, double height);

}  // namespace kelvo::classroom_ui
