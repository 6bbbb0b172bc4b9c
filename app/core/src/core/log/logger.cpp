/*
 * Filters log messages by level and sends those that pass to a replaceable console sink and, once
 * a folder is set, to the log file. The four level methods all end in write(), which formats the
 * text through LogUtils. Level, file switch and sink are shared by the whole process.
 */
#include "core/log/logger.h"

#include "core/log/log_storage.h"
#include "core/log/log_utils.h"
#include "core/services/clock.h"
#include "core/services/platform.h"

#include <cstdio>

namespace kelvo {

namespace {

// With `none` as the start value nothing is written until setLogLevel() is called.
LogLevel currentLevel = LogLevel::none;
bool writeToFile = false;

// A static inside the function exists from its first use, so logging also works during the
// start-up of other static objects.
std::function<void(const QString&)>& consoleSink() {
  static std::function<void(const QString&)> sink = [](const QString& line) {
    std::fputs(line.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
  };
  return sink;
}

}  // namespace

void Logger::d(const QString& tag, const QVariant& message) { write(LogLevel::debug, tag, message); }
void Logger::i(const QString& tag, const QVariant& message) { write(LogLevel::info, tag, message); }
void Logger::w(const QString& tag, const QVariant& message) { write(LogLevel::warn, tag, message); }
void Logger::e(const QString& tag, const QVariant& message) { write(LogLevel::error, tag, message); }

QFuture<void> Logger::setLogDirectory(const QString& folder) {
  // Takes effect at once, but LogStorage drops lines until its first file is prepared in a later
  // turn of the event loop.
  writeToFile = true;
  return LogStorage::instance().setLogDir(folder);
}

void Logger::setLogLevel(LogLevel level) { currentLevel = level; }
LogLevel Logger::logLevel() { return currentLevel; }
bool Logger::isWriteToFile() { return writeToFile; }

void Logger::setConsoleSink(std::function<void(const QString&)> sink) { consoleSink() = std::move(sink); }

void Logger::write(LogLevel level, const QString& tag, const QVariant& message) {
  // A higher number means more detail: at warn (2) an error (1) passes and an info (3) stops here,
  // before any formatting.
  if (static_cast<int>(level) > static_cast<int>(currentLevel)) return;
  const QString text = LogUtils::messageText(message);
  // Read once, so the console and file lines of a message carry the same time.
  const QDateTime now = Clock::instance().now();
  const bool product = Platform::isProductEnv();
  // The iOS console shows escape sequences as text, so its lines carry no colour.
  if (!product) consoleSink()(LogUtils::consoleLine(now, level, tag, text, Platform::kind() != PlatformKind::ios));
  if (writeToFile) LogStorage::instance().writeToFile(LogUtils::fileLine(now, level, tag, text));
}

}  // namespace kelvo
