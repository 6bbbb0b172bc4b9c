/*
 * Turns a window width into column counts: 1200 px gives four course columns but two playback
 * columns.
 */
#include "course_select/common/grid_columns.h"

#include <algorithm>
#include <cmath>

namespace kelvo::course_select {

int courseGridColumns(double windowWidth) {
  return std::max(1, int(std::floor((windowWidth - 100) / 273)));
}

int playbackGridColumns(double windowWidth) { return windowWidth > 1200 ? 3 : 2; }

}  // namespace kelvo::course_select
