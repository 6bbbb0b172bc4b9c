/*
 * Builds the application's folders by adding one fixed subfolder to the standard locations Qt
 * reports, and creates folders that only the user can enter. The data and cache lookups return an
 * empty string when the system offers no location, which callers must test for.
 */
#include "core/services/app_paths.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QStringList>

namespace kelvo {

namespace {
const QString appFolder = QStringLiteral("/TarnVideoCloud/education");
}

QString AppPaths::dataDir() {
  const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
  return base.isEmpty() ? QString() : base + appFolder;
}

QString AppPaths::cacheDir() {
  const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
  return base.isEmpty() ? QString() : base + appFolder;
}

QString AppPaths::preferencesFile() {
  const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
  return base + appFolder + QStringLiteral("/preferences.ini");
}

bool AppPaths::makePrivateDir(const QString& path) {
  // mkpath also succeeds for an existing folder, so its permissions are set again on each call.
  if (path.isEmpty() || !QDir().mkpath(path)) return false;
  return QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                         QFileDevice::ExeOwner);
}

QString AppPaths::windowsLocalDataDirFromDocuments(const QString& documentsDir) {
  QStringList pieces = documentsDir.split(QLatin1Char('\\'));
  pieces.removeLast();
  return pieces.join(QLatin1Char('\\')) + QStringLiteral("\\AppData\\Roaming\\TarnVideoCloud\\education");
}

}  // namespace kelvo
