// Loads, holds and saves the settings cache file "cacheInfo.json".
#pragma once

#include "core/models/cache_model.h"

#include <QFuture>
#include <QString>
#include <optional>

namespace kelvo {

class CacheSystem {
public:
  static CacheSystem& _getInstance();

  // Loads once; a missing, undecodable or other-version file gives defaults,
  // which are written back. A value that cannot be read takes its default
  // alone, and the mended file is written back.
  QFuture<void> loadCacheInfo();
  // Writes the model to the stored path, replacing the file atomically.
  void saveCacheInfo();
  QFuture<QString> getCacheInfoFilePath();

  bool isLoaded() const { return _cacheModel.has_value(); }
  // The loaded model; only valid once loadCacheInfo() has completed.
  CacheModel& cacheModel();

  // Forgets the loaded model (tests start from a fresh process state).
  void resetForTesting();

private:
  void loadFrom(const QString& path);

  std::optional<CacheModel> _cacheModel;
};

}  // namespace kelvo
