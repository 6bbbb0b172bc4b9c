/*
 * Sends the log settings to the native side and keeps the SDK's settings once it has answered.
 */
#include "services/zevo_sdk.h"

#include "services/app_channels.h"
#include "services/futures.h"
#include "toolkit_qt/method_channel.h"

namespace kelvo {

ZevoSdk& ZevoSdk::instance() {
  static ZevoSdk sdk;
  return sdk;
}

QFuture<void> ZevoSdk::init(const QString& appId, const LogConfig& logConfig, const QString& deviceId,
                            const QString& cacheDir) {
  // Stored settings mark a finished init; a further call reports its error through the future
  // instead of throwing.
  if (_settings) return failedFuture<void>(ZevoSdkException("sdk already initialized!"));
  const toolkit::app::MethodChannel channel(AppChannels::messenger(), QString::fromLatin1(channelName));
  const toolkit::EncodableMap debugUtils{{"writeLogs", logConfig.writeLogs},
                                         {"playerLogLevel", int32_t(logConfig.playerLogLevel)},
                                         {"transportLogLevel", int32_t(logConfig.transportLogLevel)}};
  return channel.invokeMethod(QStringLiteral("setDebugUtils"), debugUtils)
      .then([this, appId, deviceId, cacheDir](const toolkit::EncodableValue&) {
        // Runs only on a successful reply, so a failed call leaves _settings empty and init can be
        // called again.
        _settings = ZevoSdkValue{appId, deviceId, cacheDir, true, 200};
      });
}

}  // namespace kelvo
