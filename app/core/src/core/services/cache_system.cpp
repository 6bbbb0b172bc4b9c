/*
 * Holds the settings model in memory and keeps a JSON file in the data folder in step with it.
 * Loading finds the path, reads the file and falls back on defaults when the file is missing,
 * unreadable or from another application version; whatever was replaced is written back at once.
 * The model may be used only after the load has completed, and saving needs both the model and the
 * path that loading sets.
 */
#include "core/services/cache_system.h"

#include "core/log/log.h"
#include "core/services/app_config.h"
#include "core/services/app_paths.h"
#include "core/services/futures.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <stdexcept>

namespace kelvo {

namespace {
const QString tag = QStringLiteral("[CacheSystem]");
}

CacheSystem& CacheSystem::_getInstance() {
  static CacheSystem system;
  return system;
}

CacheModel& CacheSystem::cacheModel() {
  // Guards against access before the load's future has completed or after a reset.
  if (!_cacheModel) throw std::logic_error("the settings cache is not loaded");
  return *_cacheModel;
}

void CacheSystem::resetForTesting() { _cacheModel.reset(); }

QFuture<QString> CacheSystem::getCacheInfoFilePath() {
  return getWindowsLocalDataDirPath().then([](const QString& folder) {
    return folder + QStringLiteral("/cacheInfo.json");
  });
}

QFuture<void> CacheSystem::loadCacheInfo() {
  if (_cacheModel) return QtFuture::makeReadyFuture();
  return getCacheInfoFilePath().then([this](const QString& path) {
    // Tested again because two loads may start before either finishes; the later one must not
    // overwrite a model already in use.
    if (_cacheModel) return;
    // Set before loadFrom(), which may save at once and needs the path for that.
    AppConfig::cacheInfoPath = path;
    logI(tag, QStringLiteral("cache path: ") + path);
    loadFrom(path);
  });
}

void CacheSystem::loadFrom(const QString& path) {
  QFile file(path);
  if (!file.exists()) {
    _cacheModel = CacheModel::defaults();
    saveCacheInfo();
    return;
  }
  nlohmann::ordered_json json;
  if (file.open(QIODevice::ReadOnly)) {
    const QByteArray bytes = file.readAll();
    // With exceptions off, broken text gives a discarded value, and a file that cannot be opened
    // leaves `json` null. Neither is an object, so both end in the defaults below.
    json = nlohmann::ordered_json::parse(bytes.constData(), bytes.constData() + bytes.size(), nullptr, false);
  }
  if (!json.is_object()) {
    // Treated like a missing file, so every reader finds a complete model.
    logW(tag, QStringLiteral("unreadable settings cache, using defaults"));
  }
  QStringList unreadable;
  CacheModel loaded = CacheModel::fromJson(json, &unreadable);
  // Settings do not carry over between versions: a file marked 1.6.0 read by 1.7.0 is replaced as
  // a whole by the defaults.
  if (!json.is_object() || loaded.version != AppConfig::appVersion()) {
    _cacheModel = CacheModel::defaults();
    saveCacheInfo();
    return;
  }
  _cacheModel = std::move(loaded);
  if (!unreadable.isEmpty()) {
    // Only those values take their defaults; the generated user and the
    // chosen environment stay as they were. The file is mended.
    logW(tag,
         QStringLiteral("settings cache values unreadable, defaults used: ") + unreadable.join(QStringLiteral(", ")));
    saveCacheInfo();
  }
}

void CacheSystem::saveCacheInfo() {
  if (AppConfig::cacheInfoPath.isEmpty() || !_cacheModel) {
    logE(tag, QStringLiteral("saveCacheInfo path null"));
    return;
  }
  AppPaths::makePrivateDir(QFileInfo(AppConfig::cacheInfoPath).absolutePath());
  // QSaveFile writes to a temporary file and replaces the real one only in commit(), so a failed
  // write leaves the previous settings intact.
  QSaveFile file(AppConfig::cacheInfoPath);
  const std::string json = _cacheModel->toJson().dump();
  if (!file.open(QIODevice::WriteOnly) || file.write(json.data(), qint64(json.size())) < 0 || !file.commit()) {
    logE(tag, QStringLiteral("cannot write the settings cache: ") + file.errorString());
  }
}

}  // namespace kelvo

