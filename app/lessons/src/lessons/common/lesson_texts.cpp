/*
 * Turns lesson, device and time values into display text, plus one ratio, without keeping state
 * between calls. The interval helpers also feed the lesson chip, so "08:00" alone reads "第1节
 * 08:00-08:00" there for index 0.
 */
#include "lessons/common/lesson_texts.h"

#include "core/services/real_number_text.h"

namespace kelvo::lessons {

namespace {
const QString separator = QStringLiteral("--");
}

QString intervalStart(const QString& interval) {
  const qsizetype at = interval.indexOf(separator);
  return at < 0 ? interval : interval.left(at);
}

// Searches from the back: in "a--b--c" the last separator is at 4, so the text from 6 on, "c",
// remains.
QString intervalEnd(const QString& interval) {
  const qsizetype at = interval.lastIndexOf(separator);
  return at < 0 ? interval : interval.mid(at + separator.size());
}

QString dayChipText(const QDateTime& day) {
  static const QString weekTexts[] = {QStringLiteral(" "),    QStringLiteral("周一"), QStringLiteral("周二"),
                                      QStringLiteral("周三"), QStringLiteral("周四"), QStringLiteral("周五"),
                                      QStringLiteral("周六"), QStringLiteral("周日")};
  const QDate date = day.date();
  // dayOfWeek runs from 1 for Monday to 7 for Sunday and is 0 for an invalid date, which the blank
  // first entry covers.
  return date.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char(' ') + weekTexts[date.dayOfWeek()];
}

QString lessonChipText(int index, const QString& interval) {
  return QStringLiteral("第%1节 %2-%3").arg(index + 1).arg(intervalStart(interval), intervalEnd(interval));
}

QString deviceShownName(const DeviceSnModel& device) {
  if (device.display_name && !device.display_name->isEmpty()) return *device.display_name;
  return device.url.value_or(QString());
}

QString deviceMenuName(const DeviceSnModel& device) {
  // Only a missing name falls back; an empty one is returned as it is, unlike in deviceShownName.
  if (device.display_name) return *device.display_name;
  return QStringLiteral("SN: ") + device.url.value_or(QString());
}

QString mobileTimeText(std::optional<std::chrono::milliseconds> span) {
  if (!span) return QStringLiteral("00:00");
  // Part seconds are dropped and negative spans count as zero: 59999 ms gives "00 : 59", 3723000
  // ms gives "1:02:03".
  const qint64 total = std::max<qint64>(0, span->count() / 1000);
  const qint64 hours = total / 3600;
  const QString minutes = QStringLiteral("%1").arg(total / 60 % 60, 2, 10, QLatin1Char('0'));
  const QString seconds = QStringLiteral("%1").arg(total % 60, 2, 10, QLatin1Char('0'));
  if (hours == 0) return minutes + QStringLiteral(" : ") + seconds;
  return QStringLiteral("%1:%2:%3").arg(hours).arg(minutes, seconds);
}

double aspectRatio(const std::optional<QSizeF>& size) {
  // A zero height would otherwise end up as the divisor.
  if (!size || size->height() == 0) return 16.0 / 9.0;
  return size->width() / size->height();
}

QString secondsAsRealText(qint64 dayMs) { return epochSecondsText(dayMs); }

}  // namespace kelvo::lessons
