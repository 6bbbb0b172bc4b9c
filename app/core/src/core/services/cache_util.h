// Empties the application's private cache folder (also the player SDK's).
#pragma once

#include <QFuture>
#include <QString>

namespace kelvo {

class CacheUtil {
public:
  static QFuture<void> clear();
  // Deletes every file and link below `folder` without following links;
  // folders stay, emptied. Throws on the first entry that cannot be deleted.
  static void clearFolder(const QString& folder);
};

}  // namespace kelvo
