// The folders of the application on this system. Linux stands in for the
// Windows roaming application-data folder with the generic data location.
#pragma once

#include <QString>

namespace kelvo {

class AppPaths {
public:
  // Log folder parent and settings-cache folder.
  static QString dataDir();
  // Private cache folder of the application and of the player SDK.
  static QString cacheDir();
  static QString preferencesFile();

  // Creates `path` and its parents; the last folder is made private to the user.
  static bool makePrivateDir(const QString& path);

  // The Windows derivation from a documents folder: its parent, then
  // "\AppData\Roaming\TarnVideoCloud\education".
  static QString windowsLocalDataDirFromDocuments(const QString& documentsDir);
};

}  // namespace kelvo
