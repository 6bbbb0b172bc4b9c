// The texts of a class-hour row of the lesson dialog.
#pragma once

#include "core/models/teacher_course_models.h"

#include <QString>

namespace kelvo::course_select {

// "单次课" for a single class hour (cycle type 0), else "循环课".
QString classHourTag(const TClassHour& hour);
// The begin time, and for a recurring class hour " 至 " and the end time.
QString classHourDates(const TClassHour& hour);
// "<week>: 08:00-08:45"; an interval without "--" is shown as it is.
QString classHourWeekTime(const TClassHour& hour);

}  // namespace kelvo::course_select
