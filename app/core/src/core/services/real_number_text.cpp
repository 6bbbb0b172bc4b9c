#include "core/services/real_number_text.h"

#include <charconv>
#include <cmath>

namespace kelvo {

QString realNumberText(double value) {
  char buffer[64];
  const double magnitude = std::fabs(value);
  const bool plain = magnitude == 0 || (magnitude >= 1e-6 && magnitude < 1e21);
  // Without a precision, to_chars gives the shortest round trip in either
  // notation; the general notation would shorten trailing zeros to an exponent.
  const auto [end, error] =
      std::to_chars(buffer, buffer + sizeof buffer, value, plain ? std::chars_format::fixed : std::chars_format::scientific);
  if (error != std::errc()) return QString::number(value);
  QString text = QString::fromLatin1(buffer, qsizetype(end - buffer));
  if (plain && !text.contains(QLatin1Char('.'))) text += QStringLiteral(".0");
  return text;
}

QString epochSecondsText(qint64 msSinceEpoch) { return realNumberText(double(msSinceEpoch) / 1000); }

}  // namespace kelvo
