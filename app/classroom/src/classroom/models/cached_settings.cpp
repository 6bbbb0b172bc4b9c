/*
 * Returns the settings by value, so a caller keeps its own snapshot; each call made before the
 * cache has loaded logs the warning again.
 */
#include "classroom/models/cached_settings.h"

#include "core/log/log.h"
#include "core/services/cache_system.h"

namespace kelvo::classroom {

CacheModel cachedSettings() {
  CacheSystem& cache = CacheSystem::_getInstance();
  if (cache.isLoaded()) return cache.cacheModel();
  logW(QStringLiteral("[RoomSystem] "), QStringLiteral("settings cache not loaded, using its defaults"));
  return CacheModel::defaults();
}

}  // namespace kelvo::classroom
