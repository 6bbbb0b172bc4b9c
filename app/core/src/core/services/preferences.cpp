/*
 * Keeps preferences in an INI file through QSettings, behind one process-wide store held in a
 * function-local slot. The store is created on first use or replaced by reopen(). Each setter and
 * remove() ends in persist(), so a change is synced to disk before the call returns.
 */
#include "core/services/preferences.h"

#include "core/services/app_paths.h"
#include "core/services/futures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace kelvo {

namespace {
std::unique_ptr<Preferences>& storeSlot() {
  static std::unique_ptr<Preferences> store;
  return store;
}
}  // namespace

Preferences::Preferences(const QString& path) {
  AppPaths::makePrivateDir(QFileInfo(path).absolutePath());
  // Made private before the first value is written, so no secret is ever
  // readable by others, not even for the moment of a write.
  QFile file(path);
  // An empty file is created first because permissions can only be set on a file that exists.
  if (!file.exists() && file.open(QIODevice::WriteOnly)) file.close();
  QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  _settings = std::make_unique<QSettings>(path, QSettings::IniFormat);
}

Preferences& Preferences::instance() {
  auto& slot = storeSlot();
  if (!slot) slot.reset(new Preferences(AppPaths::preferencesFile()));
  return *slot;
}

QFuture<Preferences*> Preferences::obtain() {
  return nextTurn().then([] { return &Preferences::instance(); });
}

// Destroys the previous store, so references and pointers taken from instance() or obtain()
// earlier must not be used afterwards.
void Preferences::reopen(const QString& path) { storeSlot().reset(new Preferences(path)); }

std::optional<QString> Preferences::getString(const QString& key) const {
  const QVariant value = _settings->value(key);
  // Only a missing key counts as absent; a stored empty text is returned as it is, and stringOr()
  // then does not use its fallback.
  if (!value.isValid()) return std::nullopt;
  return value.toString();
}

std::optional<bool> Preferences::getBool(const QString& key) const {
  const QVariant value = _settings->value(key);
  if (!value.isValid()) return std::nullopt;
  // Compared as text because setBool() writes the words; any other stored value, such as "1",
  // reads as absent.
  const QString text = value.toString();
  if (text == QLatin1String("true")) return true;
  if (text == QLatin1String("false")) return false;
  return std::nullopt;
}

QString Preferences::stringOr(const QString& key, const QString& fallback) const {
  return getString(key).value_or(fallback);
}

void Preferences::setString(const QString& key, const QString& value) {
  _settings->setValue(key, value);
  persist();
}

void Preferences::setBool(const QString& key, bool value) {
  _settings->setValue(key, value ? QStringLiteral("true") : QStringLiteral("false"));
  persist();
}

void Preferences::remove(const QString& key) {
  _settings->remove(key);
  persist();
}

bool Preferences::contains(const QString& key) const { return _settings->contains(key); }

QString Preferences::path() const { return _settings->fileName(); }

void Preferences::persist() {
  _settings->sync();
  // Applied after each sync, since writing may replace the file and with it the permissions set in
  // the constructor.
  QFile::setPermissions(_settings->fileName(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

}  // namespace kelvo
