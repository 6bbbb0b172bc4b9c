// The name a lesson video is saved under: lesson name, day and the time of the
// request, made safe to use as one file name.
#pragma once

#include <QString>

namespace kelvo::course_select {

// "<name>_<day text>_<milliseconds since the epoch>.mp4", sanitised.
QString downloadFileName(const QString& lessonName, const QString& dayText, qint64 requestedAtMs);
// The name with every "/", "\" and control character replaced by "_" and its
// leading dots taken off, so that a lesson name from the backend can neither
// leave the chosen folder nor make a hidden file.
QString sanitizedFileName(const QString& name);

}  // namespace kelvo::course_select
