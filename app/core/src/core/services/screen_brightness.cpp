/*
 * Reads the brightness from the backlight folders that Linux exposes under /sys/class/backlight.
 * Devices are tried in name order, and the first with two usable numbers decides.
 */
#include "core/services/screen_brightness.h"

#include <QDir>
#include <QFile>
#include <algorithm>
#include <optional>

namespace kelvo {

namespace {

// One small number from a backlight's attribute file.
std::optional<long> readNumber(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  bool ok = false;
  // The attribute ends in a newline, which toLong would reject without the trim.
  const long value = file.read(32).trimmed().toLong(&ok);
  if (!ok) return std::nullopt;
  return value;
}

}  // namespace

double ScreenBrightness::readBacklight(const QString& folder) {
  const QStringList devices = QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
  for (const QString& device : devices) {
    const QString base = folder + QLatin1Char('/') + device + QLatin1Char('/');
    const std::optional<long> level = readNumber(base + QStringLiteral("brightness"));
    const std::optional<long> maximum = readNumber(base + QStringLiteral("max_brightness"));
    // A level of 120 with a maximum of 240 gives 0.5. A maximum of 0 is skipped, which also avoids
    // dividing by zero.
    if (level && maximum && *maximum > 0) return std::clamp(double(*level) / double(*maximum), 0.0, 1.0);
  }
  return 1.0;
}

QFuture<double> ScreenBrightness::current() {
  return QtFuture::makeReadyFuture(readBacklight(QStringLiteral("/sys/class/backlight")));
}

}  // namespace kelvo
