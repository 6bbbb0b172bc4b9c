/*
 * Builds the file name from the lesson name and a fixed ending, cleaning both parts and then
 * shortening only the lesson name to fit the byte limit.
 */
#include "course_select/download/download_file_name.h"

#include <algorithm>

namespace kelvo::course_select {

QString sanitizedFileName(const QString& name) {
  QString safe;
  safe.reserve(name.size());
  for (const QChar c : name) {
    const bool separator = c == QLatin1Char('/') || c == QLatin1Char('\\');
    const bool control = c.category() == QChar::Other_Control || c.category() == QChar::Other_Format;
    safe += separator || control ? QLatin1Char('_') : c;
  }
  // Dots are counted after the replacement: "../a" first becomes ".._a" and then "_a".
  qsizetype dots = 0;
  while (dots < safe.size() && safe[dots] == QLatin1Char('.')) ++dots;
  return safe.mid(dots);
}

QString leadingUtf8Bytes(const QString& text, qsizetype maxBytes) {
  qsizetype bytes = 0;
  for (qsizetype at = 0; at < text.size();) {
    // A character outside the basic plane is a surrogate pair: two QChars, four bytes.
    const bool pair = text[at].isHighSurrogate() && at + 1 < text.size() && text[at + 1].isLowSurrogate();
    const qsizetype length = pair ? 2 : 1;
    bytes += QStringView(text).mid(at, length).toUtf8().size();
    // With a limit of 2, "aé" needs 1 + 2 = 3 bytes, so only "a" is returned.
    if (bytes > maxBytes) return text.left(at);
    at += length;
  }
  return text;
}

QString downloadFileName(const QString& lessonName, const QString& dayText, qint64 requestedAtMs) {
  const QString ending =
      sanitizedFileName(QLatin1Char('_') + dayText + QLatin1Char('_') + QString::number(requestedAtMs) + QStringLiteral(".mp4"));
  // A 29-byte ending leaves 226 bytes: 75 characters of three bytes fit (225), a 76th does not. An
  // ending over the limit leaves 0, and the lesson name is dropped.
  const qsizetype room = std::max<qsizetype>(0, maxFileNameBytes - ending.toUtf8().size());
  return leadingUtf8Bytes(sanitizedFileName(lessonName), room) + ending;
}

}  // namespace kelvo::course_select
