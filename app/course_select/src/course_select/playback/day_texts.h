// The texts the recorded-lessons pane makes from its date: the backend's
// date_time value, the day in download file names and the header's date.
#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

namespace kelvo::course_select {

// Seconds since the epoch in the backend's real-number form ("1683129600.0",
// "1683129600.123"; see core/services/real_number_text.h).
QString dateTimeText(const QDateTime& date);
// "2024-3-3": year, month and day without leading zeros.
QString lessonDayText(QDate day);
// "2024年3月3日".
QString headerDateText(QDate day);

}  // namespace kelvo::course_select
