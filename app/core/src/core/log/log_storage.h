// The log folder, the clean-up of old files and the current log file.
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

private:
  void cleanUp();
  void prepareFile();

  QString _logDir;
  QString _currentFile;
};

}  // namespace kelvo
