// A month calendar that shows the weeks of its month and no other.
#pragma once

class QCalendarWidget;

namespace kelvo {

// Keeps `calendar` to the rows that hold a day of the month it shows, on every
// page: 4 to 6 rows, the first holding the 1st. The platform's month view
// always has six rows and puts a whole week of the month before first when the
// 1st falls on the first day of the week.
void keepToMonthWeeks(QCalendarWidget* calendar);

}  // namespace kelvo
