#include "core/log/log_storage.h"

#include "core/log/log_utils.h"
#include "core/services/app_paths.h"
#include "core/services/clock.h"
#include "core/services/futures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

namespace kelvo {

LogStorage& LogStorage::instance() {
  static LogStorage storage;
  return storage;
}

QFuture<void> LogStorage::setLogDir(const QString& folder) {
  _logDir = folder + QStringLiteral("/vantro_log/");
  cleanUp();
  auto cleaned = startedPromise<void>();
  QTimer::singleShot(0, [this, cleaned] {
    cleaned->finish();
    QTimer::singleShot(0, [this] { prepareFile(); });
  });
  return cleaned->future();
}

void LogStorage::cleanUp() {
  // Only our own dated files are candidates, newest names kept: the folder
  // may hold files of other tools, and the current file is always in use.
  QDir dir(_logDir);
  if (!dir.exists()) return;
  QStringList logs;
  for (const QFileInfo& entry : dir.entryInfoList(QDir::Files | QDir::System | QDir::Hidden, QDir::Name)) {
    if (!entry.isSymLink() && LogUtils::isLogFileName(entry.fileName())) logs << entry.fileName();
  }
  const QString current = QFileInfo(_currentFile).fileName();
  logs.removeAll(current);
  const int keep = current.isEmpty() || !dir.exists(current) ? keptFiles : keptFiles - 1;
  for (int i = 0; i + keep < logs.size(); ++i) dir.remove(logs.at(i));
}

void LogStorage::prepareFile() {
  if (_logDir.isEmpty()) return;
  AppPaths::makePrivateDir(_logDir);
  _currentFile = _logDir + LogUtils::fileName(Clock::instance().now());
}

void LogStorage::startNextFile() {
  // Names go by the second: within the same second the file grows on a little.
  const QString next = _logDir + LogUtils::fileName(Clock::instance().now());
  if (next == _currentFile) return;
  _currentFile = next;
  // The folder keeps the newest files, as at start-up.
  cleanUp();
}

void LogStorage::writeToFile(const QString& line) {
  if (_currentFile.isEmpty()) return;
  QFile file(_currentFile);
  const bool existed = file.exists();
  if (file.open(QIODevice::Append) && file.write(line.toUtf8()) >= 0 && file.flush()) {
    if (!existed) file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (file.size() >= _fileSizeLimit) startNextFile();
    return;
  }
  // The line is lost; a vanished file (its folder removed) gets a new one.
  if (!QFileInfo::exists(_currentFile)) prepareFile();
}

}  // namespace kelvo
