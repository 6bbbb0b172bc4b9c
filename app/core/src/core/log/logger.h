// The application's logger: level filter, console form in builds that are not
// product builds, file form once a log folder is set.
#pragma once

#include "core/log/log_level.h"

#include <QFuture>
#include <QString>
#include <QVariant>
#include <functional>

namespace kelvo {

class Logger {
public:
  static void d(const QString& tag, const QVariant& message);
  static void i(const QString& tag, const QVariant& message);
  static void w(const QString& tag, const QVariant& message);
  static void e(const QString& tag, const QVariant& message);

  static QFuture<void> setLogDirectory(const QString& folder);
  static void setLogLevel(LogLevel level);
  static LogLevel logLevel();
  static bool isWriteToFile();

  // Where console lines go (standard output unless a test replaces it).
  static void setConsoleSink(std::function<void(const QString&)> sink);

private:
  static void write(LogLevel level, const QString& tag, const QVariant& message);
};

}  // namespace kelvo
