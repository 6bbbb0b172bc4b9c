#include "course_select/playback/day_texts.h"

#include <charconv>
#include <cmath>
#include <string_view>

namespace kelvo::course_select {

namespace {

// The shortest round-trip text of a double in the notation that the backend
// has always been sent: plain digits from 1e-6 up to 1e21, with a fraction
// part always present; exponents outside that range.
QString shortestDoubleText(double value) {
  char buffer[64];
  const double magnitude = std::fabs(value);
  const bool plain = magnitude == 0 || (magnitude >= 1e-6 && magnitude < 1e21);
  const auto [end, error] =
      std::to_chars(buffer, buffer + sizeof buffer, value, plain ? std::chars_format::fixed : std::chars_format::scientific);
  if (error != std::errc()) return QString::number(value);
  std::string_view text(buffer, size_t(end - buffer));
  QString result = QString::fromLatin1(text.data(), qsizetype(text.size()));
  if (plain && !result.contains(QLatin1Char('.'))) result += QStringLiteral(".0");
  return result;
}

}  // namespace

QString dateTimeText(const QDateTime& date) { return shortestDoubleText(double(date.toMSecsSinceEpoch()) / 1000); }

QString lessonDayText(QDate day) { return QStringLiteral("%1-%2-%3").arg(day.year()).arg(day.month()).arg(day.day()); }

QString headerDateText(QDate day) {
  return QStringLiteral("%1年%2月%3日").arg(day.year()).arg(day.month()).arg(day.day());
}

}  // namespace kelvo::course_select
