/*
 * Turns times, levels and messages into the text of log lines and log file names. The file line,
 * the console line and the file name all build on formatTime(), so a change there shows in all
 * three. fileName() and isLogFileName() belong together: the clean-up in LogStorage only considers
 * names that the pattern accepts, so a new name format needs a new pattern.
 */
#include "core/log/log_utils.h"

#include <QJsonDocument>
#include <QRegularExpression>

namespace kelvo {

QString toString(LogLevel level) {
  switch (level) {
    case LogLevel::none: return QStringLiteral("LogLevel.none");
    case LogLevel::error: return QStringLiteral("LogLevel.error");
    case LogLevel::warn: return QStringLiteral("LogLevel.warn");
    case LogLevel::info: return QStringLiteral("LogLevel.info");
    case LogLevel::debug: return QStringLiteral("LogLevel.debug");
  }
  // Reached only by a value outside the enumerators; the result is a null string.
  return {};
}

namespace {

// Pads but never cuts: 7 becomes "07" and 12 stays "12".
QString twoDigits(int value) { return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')); }

const char* levelColour(LogLevel level) {
  switch (level) {
    case LogLevel::info: return "\x1b[32m";
    case LogLevel::warn: return "\x1b[33m";
    case LogLevel::error: return "\x1b[31m";
    default: return "\x1b[37m";
  }
}

// The closing reset sequence keeps the colour from running into the text that follows.
QString coloured(const QString& text, const char* colour, bool on) {
  if (!on) return text;
  return QLatin1String(colour) + text + QLatin1String("\x1b[0m");
}

}  // namespace

// The year is not padded, the other fields are: 7 March 2024, 9:05:02 and 45 ms gives "2024-03-07
// 09:05:02.045".
QString LogUtils::formatTime(const QDateTime& time, bool withMilliseconds) {
  const QDate d = time.date();
  const QTime t = time.time();
  QString text = QString::number(d.year()) + QLatin1Char('-') + twoDigits(d.month()) +
                 QLatin1Char('-') + twoDigits(d.day()) + QLatin1Char(' ') + twoDigits(t.hour()) +
                 QLatin1Char(':') + twoDigits(t.minute()) + QLatin1Char(':') + twoDigits(t.second());
  if (withMilliseconds) text += QStringLiteral(".%1").arg(t.msec(), 3, 10, QLatin1Char('0'));
  return text;
}

QString LogUtils::levelMark(LogLevel level) {
  switch (level) {
    case LogLevel::debug: return QStringLiteral("D/");
    case LogLevel::info: return QStringLiteral("I/");
    case LogLevel::warn: return QStringLiteral("W/");
    case LogLevel::error: return QStringLiteral("E/");
    case LogLevel::none: break;
  }
  return {};
}

// An invalid QVariant is written as "null". A value that QVariant cannot turn into a string, such
// as a QVariantList, gives an empty text.
QString LogUtils::messageText(const QVariant& message) {
  if (message.typeId() == QMetaType::QVariantMap || message.typeId() == QMetaType::QVariantHash) {
    return QString::fromUtf8(QJsonDocument::fromVariant(message).toJson(QJsonDocument::Compact));
  }
  if (!message.isValid()) return QStringLiteral("null");
  return message.toString();
}

// Ends with the line break itself, because LogStorage appends the line as it stands; consoleLine()
// leaves the break to the sink.
QString LogUtils::fileLine(const QDateTime& time, LogLevel level, const QString& tag,
                           const QString& message) {
  return formatTime(time, true) + QLatin1Char(' ') + levelMark(level) + QLatin1Char(' ') + tag +
         QLatin1Char(' ') + message + QLatin1Char('\n');
}

QString LogUtils::consoleLine(const QDateTime& time, LogLevel level, const QString& tag,
                              const QString& message, bool colouredOutput) {
  return formatTime(time, true) + QLatin1Char(' ') +
         coloured(levelMark(level), "\x1b[35m", colouredOutput) + QLatin1Char(' ') +
         coloured(tag, "\x1b[36m", colouredOutput) + QLatin1Char(' ') +
         coloured(message, levelColour(level), colouredOutput);
}

// "2024-03-07 09:05:02" becomes "2024-03-07_09-05-02.log". Colons are not allowed in Windows file
// names. With the largest unit first, sorting by name is sorting by time, which the clean-up
// relies on to remove the oldest.
QString LogUtils::fileName(const QDateTime& time) {
  QString name = formatTime(time, false) + QStringLiteral(".log");
  name.replace(QLatin1Char(':'), QLatin1Char('-'));
  name.replace(QLatin1Char(' '), QLatin1Char('_'));
  return name;
}

bool LogUtils::isLogFileName(const QString& name) {
  // Compiled once, at the first call. The year takes four or more digits, as formatTime() does not
  // limit it, and the anchors rule out names such as "2024-03-07_09-05-02.log.bak".
  static const QRegularExpression pattern(
      QStringLiteral("^\\d{4,}-\\d{2}-\\d{2}_\\d{2}-\\d{2}-\\d{2}\\.log$"));
  return pattern.match(name).hasMatch();
}

}  // namespace kelvo
