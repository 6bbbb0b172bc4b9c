// The persistent key-value preferences store: user records, flags and the
// settings that replace built-in values. The file is readable by its owner only.
#pragma once

#include <QFuture>
#include <QSettings>
#include <QString>
#include <QVariant>
#include <memory>
#include <optional>

namespace kelvo {

class Preferences {
public:
  // The process-wide store, opened on first use at AppPaths::preferencesFile().
  static Preferences& instance();
  // The store handed out in a later turn of the event loop, like a platform's
  // asynchronous preferences request.
  static QFuture<Preferences*> obtain();
  // Re-opens the process-wide store (tests point it at another file).
  static void reopen(const QString& path);

  std::optional<QString> getString(const QString& key) const;
  std::optional<bool> getBool(const QString& key) const;
  QString stringOr(const QString& key, const QString& fallback) const;
  void setString(const QString& key, const QString& value);
  void setBool(const QString& key, bool value);
  void remove(const QString& key);
  bool contains(const QString& key) const;
  QString path() const;

private:
  explicit Preferences(const QString& path);
  void persist();

  std::unique_ptr<QSettings> _settings;
};

}  // namespace kelvo
