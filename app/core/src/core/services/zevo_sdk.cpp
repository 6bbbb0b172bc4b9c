/*
 * Drives the native player SDK over one method channel, in a fixed order: init stores the
 * settings, the network service starts from them, and a session is created last. createLiveSession
 * runs the service start itself, so its callers only need init to have completed. The settings,
 * the started flag and the lock live in the single ZevoSdk instance, which is why the coroutines
 * can hold references to them while suspended.
 */
#include "core/services/zevo_sdk.h"

#include "core/services/app_channels.h"
#include "core/services/clock.h"
#include "core/services/coroutines.h"
#include "core/services/futures.h"
#include "toolkit_qt/method_channel.h"

namespace kelvo {

namespace {

toolkit::app::MethodChannel sdkChannel() {
  return toolkit::app::MethodChannel(AppChannels::messenger(), QString::fromLatin1(ZevoSdk::channelName));
}

toolkit::EncodableValue text(const QString& value) { return toolkit::EncodableValue(value.toStdString()); }

// Built outside the coroutines: g++ 12 cannot keep braced lists of string
// literals in a coroutine frame.
toolkit::EncodableMap netServiceArguments(const ZevoSdkValue& settings) {
  return {{"cacheDir", text(settings.cacheDir)},
          {"deviceId", text(settings.deviceId)},
          {"businessId", text(settings.appId)},
          {"useInternalSignaling", settings.useInternalSignaling},
          {"serviceCacheSize", settings.serviceCacheSize}};
}

Co<void> startService(ZevoSdk& sdk, bool& started, AsyncLock& lock) {
  co_await lock.acquire();
  try {
    // Checked again under the lock: a caller may have passed the unlocked check in
    // startServiceIfNotStarted while an earlier start was still in flight.
    if (!started) {
      co_await sdkChannel().invokeMethod(QString::fromLatin1("startNetService"),
                                         netServiceArguments(*sdk.settings()));
      started = true;
    }
  } catch (...) {
    // Without this release, a failed start would leave later callers waiting in acquire for ever.
    lock.release();
    throw;
  }
  lock.release();
}

// The arguments are taken by value so that they live in the coroutine frame and survive both
// waits.
Co<LiveSession> openLiveSession(ZevoSdk& sdk, toolkit::EncodableMap arguments, QString userId) {
  co_await sdk.startServiceIfNotStarted();
  // The id is made after the service start, so its time is that of the opening. The native side
  // and the returned LiveSession get the same id.
  const QString sessionId = sdk.makeSessionId(userId);
  arguments[toolkit::EncodableValue(std::string("sessionId"))] = text(sessionId);
  co_await sdkChannel().invokeMethod(QString::fromLatin1("createSession"), arguments);
  co_return LiveSession(sessionId);
}

}  // namespace

ZevoSdk& ZevoSdk::instance() {
  static ZevoSdk sdk;
  return sdk;
}

QFuture<void> ZevoSdk::init(const QString& appId, const LogConfig& logConfig, const QString& deviceId,
                            const QString& cacheDir) {
  if (_settings) return failedFuture<void>(ZevoSdkException("sdk already initialized!"));
  const toolkit::EncodableMap debugUtils{{"writeLogs", logConfig.writeLogs},
                                         {"playerLogLevel", int32_t(logConfig.playerLogLevel)},
                                         {"transportLogLevel", int32_t(logConfig.transportLogLevel)}};
  return sdkChannel()
      .invokeMethod(QStringLiteral("setDebugUtils"), debugUtils)
      .then([this, appId, deviceId, cacheDir](const toolkit::EncodableValue&) {
        // Runs only when the channel call succeeded; after a failure the settings stay empty and
        // init can be called again.
        _settings = ZevoSdkValue{appId, deviceId, cacheDir, true, 200};
      });
}

void ZevoSdk::checkInit() const {
  if (!_settings) throw ZevoSdkException("sdk not initialized, call initialized first");
}

QFuture<void> ZevoSdk::startServiceIfNotStarted() {
  try {
    checkInit();
  } catch (const ZevoSdkException& error) {
    // The exception becomes a failed future, so callers have one place to handle errors.
    return failedFuture<void>(error);
  }
  if (_netServiceStarted) return QtFuture::makeReadyFuture();
  return startService(*this, _netServiceStarted, _serviceLock).future();
}

QFuture<LiveSession> ZevoSdk::createLiveSession(const QString& productId, const QString& sn, const QString& userId,
                                                std::optional<qint64> deviceChannelNumber,
                                                ZevoSessionStreamType streamType) {
  try {
    checkInit();
  } catch (const ZevoSdkException& error) {
    return failedFuture<LiveSession>(error);
  }
  toolkit::EncodableMap arguments{{"productId", text(productId)},
                                  {"sn", text(sn)},
                                  {"userId", text(userId)},
                                  {"streamType", text(toWireText(streamType))},
                                  {"receiveDataType", "callback"},
                                  {"sessionType", int32_t{1}}};
  toolkit::EncodableValue channelNumber;
  if (deviceChannelNumber) {
    const qint64 number = *deviceChannelNumber;
    // A number that survives the round trip through 32 bits is sent as int32: 5 does, while
    // 3000000000 would come back as -1294967296 and goes as int64.
    channelNumber = number == qint64(int32_t(number)) ? toolkit::EncodableValue(int32_t(number))
                                                      : toolkit::EncodableValue(int64_t(number));
  }
  // The key is sent even without a channel number, then with a default-constructed value.
  arguments[toolkit::EncodableValue("deviceChannelNumber")] = channelNumber;
  return openLiveSession(*this, std::move(arguments), userId).future();
}

QString ZevoSdk::makeSessionId(const QString& userId) const {
  // Before init the id starts with the underscore. With application "a1" and user "u7" at
  // 1700000000000 it is "a1_u7_1700000000000".
  const QString appId = _settings ? _settings->appId : QString();
  return appId + QLatin1Char('_') + userId + QLatin1Char('_') + QString::number(Clock::instance().msecsSinceEpoch());
}

void ZevoSdk::resetForTesting() {
  _settings.reset();
  _netServiceStarted = false;
}

}  // namespace kelvo
