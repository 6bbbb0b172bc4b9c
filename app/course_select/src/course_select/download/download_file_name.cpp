#include "course_select/download/download_file_name.h"

namespace kelvo::course_select {

QString sanitizedFileName(const QString& name) {
  QString safe;
  safe.reserve(name.size());
  for (const QChar c : name) {
    const bool separator = c == QLatin1Char('/') || c == QLatin1Char('\\');
    const bool control = c.category() == QChar::Other_Control || c.category() == QChar::Other_Format;
    safe += separator || control ? QLatin1Char('_') : c;
  }
  qsizetype dots = 0;
  while (dots < safe.size() && safe[dots] == QLatin1Char('.')) ++dots;
  return safe.mid(dots);
}

QString downloadFileName(const QString& lessonName, const QString& dayText, qint64 requestedAtMs) {
  return sanitizedFileName(lessonName + QLatin1Char('_') + dayText + QLatin1Char('_') + QString::number(requestedAtMs) +
                           QStringLiteral(".mp4"));
}

}  // namespace kelvo::course_select
