/*
 * Builds a row's texts from the class hour alone; a missing optional field becomes empty text, so
 * the fixed parts around it stay.
 */
#include "course_select/courses/class_hour_texts.h"

#include "course_select/timetable/lesson_status.h"

namespace kelvo::course_select {

QString classHourTag(const TClassHour& hour) {
  return hour.cycle_type == 0 ? QStringLiteral("单次课") : QStringLiteral("循环课");
}

QString classHourDates(const TClassHour& hour) {
  QString text = hour.begin_time.value_or(QString());
  if (hour.cycle_type != 0) text += QStringLiteral(" 至 ") + hour.end_time.value_or(QString());
  return text;
}

QString classHourWeekTime(const TClassHour& hour) {
  const QString interval = hour.time_interval.value_or(QString());
  // Only an interval with the separator is split: "08:00--08:45" has its two times joined again by
  // a single hyphen.
  const QString shown = interval.contains(QLatin1String("--"))
                            ? lessonTimesOf(interval).start + QLatin1Char('-') + lessonTimesOf(interval).end
                            : interval;
  return hour.week.value_or(QString()) + QStringLiteral(": ") + shown;
}

}  // namespace kelvo::course_select
