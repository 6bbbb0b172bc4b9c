// The log folder, the clean-up of old files and the current log file, which a
// run continues in the next dated file once it has grown past its limit.
#pragma once

#include <QFuture>
#include <QString>

namespace kelvo {

class LogStorage {
public:
  static LogStorage& instance();

  // Sets the folder ("<folder>/vantro_log/"), cleans it up and then prepares
  // a new file in a later turn; the future completes after the clean-up.
  QFuture<void> setLogDir(const QString& folder);
  void writeToFile(const QString& line);

  QString logDir() const { return _logDir; }
  QString currentFile() const { return _currentFile; }

  // How many dated log files the clean-up keeps.
  static constexpr int keptFiles = 4;
  // Far above a day of classes; only a flood of lines reaches it.
  static constexpr qint64 defaultFileSizeLimit = 32 * 1024 * 1024;
  // Tests use a small limit.
  void setFileSizeLimit(qint64 bytes) { _fileSizeLimit = bytes; }

private:
  void cleanUp();
  void prepareFile();
  void startNextFile();

  QString _logDir;
  QString _currentFile;
  qint64 _fileSizeLimit = defaultFileSizeLimit;
};

}  // namespace kelvo
