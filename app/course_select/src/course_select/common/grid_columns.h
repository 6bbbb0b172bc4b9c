// Column counts of the home's two card grids, from the window's logical width.
#pragma once

namespace kelvo::course_select {

// Course cards of 273 px beside a 100 px side bar; at least one column, also
// in a window too narrow for a whole card.
int courseGridColumns(double windowWidth);
// Recorded-lesson cards: three columns above 1200 px, else two.
int playbackGridColumns(double windowWidth);

}  // namespace kelvo::course_select
