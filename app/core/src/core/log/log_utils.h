// Formatting of log times and lines.
#pragma once

#include "core/log/log_level.h"

#include <QDateTime>
#include <QString>
#include <QVariant>

namespace kelvo {

class LogUtils {
public:
  static QString formatTime(const QDateTime& time, bool withMilliseconds);
  static QString levelMark(LogLevel level);
  // A map is written as JSON, anything else as its text.
  static QString messageText(const QVariant& message);
  static QString fileLine(const QDateTime& time, LogLevel level, const QString& tag,
                          const QString& message);
  static QString consoleLine(const QDateTime& time, LogLevel level, const QString& tag,
                             const QString& message, bool coloured);
  // The file name of a log started at `time`: yyyy-MM-dd_HH-mm-ss.log
  static QString fileName(const QDateTime& time);
  static bool isLogFileName(const QString& name);
};

}  // namespace kelvo
