// The name a lesson video is saved under: lesson name, day and the time of the
// request, made safe to use as one file name of a length file systems take.
#pragma once

#include <QString>

namespace kelvo::course_select {

// File systems take names of at most 255 bytes.
constexpr qsizetype maxFileNameBytes = 255;

// "<name>_<day text>_<milliseconds since the epoch>.mp4", sanitised; a lesson
// name too long for one file name is cut so that the day, time and extension stay.
QString downloadFileName(const QString& lessonName, const QString& dayText, qint64 requestedAtMs);
// The name with every "/", "\" and control character replaced by "_" and its
// leading dots taken off, so that a lesson name from the backend can neither
// leave the chosen folder nor make a hidden file.
QString sanitizedFileName(const QString& name);
// The longest start of `text` whose UTF-8 form has at most `maxBytes` bytes,
// never cutting a character in two.
QString leadingUtf8Bytes(const QString& text, qsizetype maxBytes);

}  // namespace kelvo::course_select
