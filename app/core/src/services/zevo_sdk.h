// The process-wide player SDK object: its one-time initialisation over the
// SDK channel.
#pragma once

#include <QFuture>
#include <QString>
#include <optional>
#include <stdexcept>

namespace kelvo {

enum class ZevoLogLevel { trace = 0, debug = 1, info = 2, warn = 3, error = 4, alarm = 5, fatal = 6 };

struct LogConfig {
  bool writeLogs = false;
  ZevoLogLevel playerLogLevel = ZevoLogLevel::fatal;
  ZevoLogLevel transportLogLevel = ZevoLogLevel::fatal;
};

struct ZevoSdkValue {
  QString appId;
  QString deviceId;
  QString cacheDir;
  bool useInternalSignaling = true;
  int serviceCacheSize = 200;
};

class ZevoSdkException : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

class ZevoSdk {
public:
  static constexpr const char* channelName = "com.norvane.hearthnet/zevoplayer/sdk";
  static ZevoSdk& instance();

  // Sends "setDebugUtils" with the log configuration and waits for it, then
  // keeps the settings; fails with "sdk already initialized!" once they are kept.
  QFuture<void> init(const QString& appId, const LogConfig& logConfig, const QString& deviceId,
                     const QString& cacheDir);
  const std::optional<ZevoSdkValue>& settings() const { return _settings; }

  void resetForTesting() { _settings.reset(); }

private:
  ZevoSdk() = default;
  std::optional<ZevoSdkValue> _settings;
};

}  // namespace kelvo
