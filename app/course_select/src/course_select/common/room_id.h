// The id of a classroom opened for a course: the course id and the local time
// of the opening, so that two openings a second apart get two rooms.
#pragma once

#include <QDateTime>
#include <QString>

namespace kelvo::course_select {

// "<course id>_<year>_<month>_<day>_<hour>_<minute>_<second>", every number in
// decimal without leading zeros (the hour from 0 to 23).
QString roomIdFor(const QString& courseId, const QDateTime& openedAt);

}  // namespace kelvo::course_select
