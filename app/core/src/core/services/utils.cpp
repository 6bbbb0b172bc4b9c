/*
 * Offers the pages a singleton of small helpers. Most are plain calculations; the state it holds
 * is the widget given to init(), the flag that the padding getters check, and the avatar chosen
 * for each key.
 */
#include "core/services/utils.h"

#include "core/services/clock.h"
#include "core/services/platform.h"

#include <QCryptographicHash>
#include <QFontMetricsF>
#include <QRandomGenerator>
#include <QScreen>
#include <stdexcept>

namespace kelvo {

Utils& Utils::instance() {
  static Utils utils;
  return utils;
}

QWidget* Utils::init(QWidget* context) {
  _context = context;
  _initialised = true;
  return context;
}

QString Utils::getAvatar(const QString& key) {
  auto found = _avatars.constFind(key);
  // A key keeps its first random picture for as long as the process runs, so an avatar does not
  // change between redraws.
  if (found != _avatars.constEnd()) return found.value();
  const QString path = QStringLiteral("assets/images/avatar_teacher%1.png").arg(getRandom());
  _avatars.insert(key, path);
  return path;
}

// bounded(2) yields 0 or 1, so the result is 1 or 2 and completes the image's file name.
int Utils::getRandom() const { return 1 + static_cast<int>(QRandomGenerator::global()->bounded(2)); }

QSizeF Utils::boundingTextSize(const QString& text, const QFont& font) {
  // Empty text takes no height either, where the font metrics would still report a full line.
  if (text.isEmpty()) return {0, 0};
  const QFontMetricsF metrics(font);
  return {metrics.horizontalAdvance(text), metrics.height()};
}

double Utils::screenTopPadding() const {
  if (!_initialised) throw std::logic_error("Utils.init was not called");
  // Desktop windows have no safe-area insets.
  return 0.0;
}

double Utils::screenBottomPadding() const {
  if (!_initialised) throw std::logic_error("Utils.init was not called");
  return 0.0;
}

QSizeF Utils::getContextSize(const QWidget* context) {
  if (context && context->window()) return context->window()->size();
  return {};
}

// Hours appear only when they are not zero, and without padding: 65 s gives "01:05", and 3725 s
// splits into 1, 2 and 5 and gives "1:02:05".
QString Utils::getDurationTime(std::optional<std::chrono::seconds> duration) {
  if (!duration) return QStringLiteral("00:00");
  const qint64 total = duration->count();
  const qint64 hours = total / 3600;
  const qint64 minutes = (total % 3600) / 60;
  const qint64 seconds = total % 60;
  QString text = QStringLiteral("%1:%2").arg(minutes, 2, 10, QLatin1Char('0')).arg(seconds, 2, 10, QLatin1Char('0'));
  if (hours != 0) text = QString::number(hours) + QLatin1Char(':') + text;
  return text;
}

qint64 Utils::currentTimestampMs() const { return Clock::instance().msecsSinceEpoch(); }

QString Utils::generateMD5(const QString& text) {
  return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex());
}

QString Utils::encodeBase64(const QString& text) { return QString::fromLatin1(text.toUtf8().toBase64()); }

QString Utils::decodeBase64(const QString& text) {
  return QString::fromLatin1(QByteArray::fromBase64(text.toLatin1()));
}

bool Utils::isProductEnv() { return Platform::isProductEnv(); }

}  // namespace kelvo
