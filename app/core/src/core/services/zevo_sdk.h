// The process-wide player SDK object: its one-time initialisation over the
// SDK channel, the one start of the SDK's network service, and the device
// sessions of the camera-cloud player.
#pragma once

#include "core/services/async_lock.h"
#include "core/services/orvista_session.h"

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

  // Sends "startNetService" once per process; callers that come while it is
  // being sent wait for it, and a failed start is tried again by the next one.
  QFuture<void> startServiceIfNotStarted();
  // Starts the service, then opens a live session with an id of our own.
  QFuture<LiveSession> createLiveSession(const QString& productId, const QString& sn, const QString& userId,
                                         std::optional<qint64> deviceChannelNumber,
                                         ZevoSessionStreamType streamType);
  // The application id, the user id and the current time in milliseconds.
  QString makeSessionId(const QString& userId) const;

  void resetForTesting();

private:
  ZevoSdk() = default;
  // Fails with ZevoSdkException before init.
  void checkInit() const;

  std::optional<ZevoSdkValue> _settings;
  bool _netServiceStarted = false;
  AsyncLock _serviceLock;
};

}  // namespace kelvo
