/*
 * Writes single value fields as text for the toString methods of the controller values. The
 * overloads for optionals print "null" when empty and otherwise print the content, for numbers and
 * time spans through the plain overload.
 */
#include "player_client/controllers/value_text.h"

namespace kelvo::player_client::value_text {

namespace {
const QString null = QStringLiteral("null");
}

QString of(bool flag) { return flag ? QStringLiteral("true") : QStringLiteral("false"); }
QString of(int number) { return QString::number(number); }
// Seventeen significant digits are enough to read the same double back, at the price of forms such
// as 0.10000000000000001 for 0.1.
QString of(double number) { return QString::number(number, 'g', 17); }
QString of(const std::optional<QString>& text) { return text ? *text : null; }

QString of(const std::optional<QSizeF>& size) {
  if (!size) return null;
  return QStringLiteral("Size(%1, %2)").arg(QString::number(size->width(), 'f', 1), QString::number(size->height(), 'f', 1));
}

QString of(const std::optional<double>& number) { return number ? of(*number) : null; }

// hours:minutes:seconds.microseconds, as a time span prints itself.
QString of(std::chrono::milliseconds span) {
  // The sign is split off so that the remainders below stay positive: -3723004 ms gives 1, 2, 3
  // and 4000, printed as -1:02:03.004000.
  const qint64 total = span.count();
  const qint64 magnitude = total < 0 ? -total : total;
  const qint64 hours = magnitude / 3600000;
  const qint64 minutes = magnitude / 60000 % 60;
  const qint64 seconds = magnitude / 1000 % 60;
  const qint64 micros = magnitude % 1000 * 1000;
  return QStringLiteral("%1%2:%3:%4.%5")
      .arg(total < 0 ? QStringLiteral("-") : QString())
      .arg(hours)
      .arg(minutes, 2, 10, QLatin1Char('0'))
      .arg(seconds, 2, 10, QLatin1Char('0'))
      .arg(micros, 6, 10, QLatin1Char('0'));
}

QString of(const std::optional<std::chrono::milliseconds>& span) { return span ? of(*span) : null; }

}  // namespace kelvo::player_client::value_text
