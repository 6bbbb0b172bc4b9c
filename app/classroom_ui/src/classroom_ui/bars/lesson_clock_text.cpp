/*
 * Splits a duration into clock digits and joins them with the state and head count, using
 * separators that depend on the platform.
 */
#include "classroom_ui/bars/lesson_clock_text.h"

namespace kelvo::classroom_ui {

QString elapsedText(std::chrono::seconds elapsed) {
  // The sign is dropped, so five seconds before zero also reads 00:00:05.
  const qint64 total = std::abs(static_cast<qint64>(elapsed.count()));
  QString text = QStringLiteral("%1:%2:%3")
                     .arg(total / 3600)
                     .arg((total / 60) % 60, 2, 10, QLatin1Char('0'))
                     .arg(total % 60, 2, 10, QLatin1Char('0'));
  // Seven characters mean a single hour digit: 3725 seconds give 1:02:05 and then 01:02:05. Longer
  // hours stay as they are.
  if (text.size() == 7) text.prepend(QLatin1Char('0'));
  return text;
}

QString lessonClockLabel(const QString& state, std::chrono::seconds elapsed, int people, bool desktop) {
  const QString count = QString::number(people) + QStringLiteral("人");
  return state + QStringLiteral("  ") + elapsedText(elapsed) +
         (desktop ? QStringLiteral(" 丨 ") : QStringLiteral("    ")) + count;
}

}  // namespace kelvo::classroom_ui
