/*
 * Defines the process-wide flags, reads the configurable identifiers and server hosts from the
 * preferences, and sets up logging. Each host setting holds a bare host name, to which the getters
 * add scheme and path. Setting up logging goes through the data folder lookup, whose failure
 * reaches the caller through the returned future.
 */
#include "core/services/app_config.h"

#include "core/log/log.h"
#include "core/log/logger.h"
#include "core/services/app_paths.h"
#include "core/services/futures.h"
#include "core/services/preferences.h"

#include <stdexcept>

namespace kelvo {

QString AppConfig::cacheInfoPath;
std::optional<bool> AppConfig::isShowIntroPage;
int AppConfig::selectIndex = 0;
VolumeController* AppConfig::optVolumeController = nullptr;
std::optional<double> AppConfig::optBrightnessValue;

namespace {
// Nothing is kept here: each call asks the preferences again, with the shipped value as the
// default.
QString setting(const char* key, const char* shipped) {
  return Preferences::instance().stringOr(QLatin1String(key), QLatin1String(shipped));
}
}  // namespace

QString AppConfig::appId() { return setting("config/appId", "kelvoedu"); }
QString AppConfig::appKey() { return setting("config/appKey", "5fd9483fc247015171fc11e28f372116"); }
QString AppConfig::secret() { return setting("config/secret", "a9e2193d9a26824d8896d692ba76f1c5"); }
QString AppConfig::pushAddr() {
  return QStringLiteral("rtmp://") + setting("config/liveTestHost", "live-test.kelvo.app") +
         QStringLiteral("/live_test_business/");
}
QString AppConfig::pullFlvAddr() {
  // Uses the same host setting as the push address, so changing it moves both together.
  return QStringLiteral("http://") + setting("config/liveTestHost", "live-test.kelvo.app") +
         QStringLiteral("/live_test_business/");
}

QString AppConfig::onlineRoomServer() {
  return QStringLiteral("wss://") + setting("config/roomServerHost", "rtc.kelvo.app") + QStringLiteral("/rtc");
}
QString AppConfig::testRoomServer() {
  return QStringLiteral("wss://") + setting("config/testRoomServerHost", "rtc-test.kelvo.app") + QStringLiteral("/rtc");
}

QFuture<QString> getWindowsLocalDataDirPath() {
  return nextTurn().then([] {
    const QString dir = AppPaths::dataDir();
    // Thrown inside the continuation, this fails the returned future, and continuations that take
    // the path as a plain value are skipped.
    if (dir.isEmpty()) throw std::runtime_error("the application data folder is not available");
    return dir;
  });
}

QFuture<void> setLogLevel(LogLevel level) {
  // Comes before the folder lookup, so the level holds even when no folder is found.
  Logger::setLogLevel(level);
  return getWindowsLocalDataDirPath().then([](const QString& folder) {
    QFuture<void> set = Logger::setLogDirectory(folder);
    // The continuation itself returns a future; unwrap() flattens the two, so the caller's future
    // completes only after the folder is set and this line is logged.
    return set.then([folder] { logI(QStringLiteral("[Log]"), QStringLiteral("log dir: ") + folder); });
  }).unwrap();
}

}  // namespace kelvo
