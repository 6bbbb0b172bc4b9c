/*
 * Fills the year, month and day into fixed patterns as plain numbers, independent of the locale,
 * and passes the epoch milliseconds on for formatting.
 */
#include "course_select/playback/day_texts.h"

#include "core/services/real_number_text.h"

namespace kelvo::course_select {

QString dateTimeText(const QDateTime& date) { return epochSecondsText(date.toMSecsSinceEpoch()); }

QString lessonDayText(QDate day) { return QStringLiteral("%1-%2-%3").arg(day.year()).arg(day.month()).arg(day.day()); }

QString headerDateText(QDate day) {
  return QStringLiteral("%1年%2月%3日").arg(day.year()).arg(day.month()).arg(day.day());
}

}  // namespace kelvo::course_select
