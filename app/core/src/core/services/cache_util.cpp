/*
 * Deletes depth first: clear() fixes the path at once but deletes in a later event-loop turn,
 * where clearFolder() and removeEntry() call each other for nested folders. An exception thrown
 * there ends up in the returned future.
 */
#include "core/services/cache_util.h"

#include "core/services/app_paths.h"
#include "core/services/futures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <stdexcept>

namespace kelvo {

namespace {

void removeEntry(const QFileInfo& entry) {
  // A link is removed as a link: its target lies outside our folder. Folders
  // stay in place, emptied.
  if (entry.isDir() && !entry.isSymLink()) {
    CacheUtil::clearFolder(entry.absoluteFilePath());
    return;
  }
  if (!QFile::remove(entry.absoluteFilePath())) {
    throw std::runtime_error("cannot delete " + entry.absoluteFilePath().toStdString());
  }
}

}  // namespace

void CacheUtil::clearFolder(const QString& folder) {
  const QDir dir(folder);
  // Without Hidden and System the listing would pass over dot files and, on Unix, broken links.
  const auto entries = dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
  for (const QFileInfo& entry : entries) removeEntry(entry);
}

QFuture<void> CacheUtil::clear() {
  const QString folder = AppPaths::cacheDir();
  std::printf("%s\n", folder.toLocal8Bit().constData());
  return nextTurn().then([folder] {
    const QFileInfo top(folder);
    // QDir reads an empty path as the working directory, so it must stop here.
    if (folder.isEmpty() || top.isSymLink() || !top.isDir()) return;
    clearFolder(folder);
  });
}

}  // namespace kelvo
