/*
 * Prepares the process for tests and spins its event loop. ensureApp() points the XDG folders into
 * a temporary home and makes the QApplication once; resetAppState() calls it, then empties the
 * folders and resets the stores between tests. spinUntil() relies on the application existing,
 * since it works by processing its events.
 */
#include "qt_test_env.h"

#include "core/log/logger.h"
#include "core/services/app_config.h"
#include "core/services/app_paths.h"
#include "core/services/cache_system.h"
#include "core/services/preferences.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

namespace kelvo::testing {

namespace {

class ApplicationTearDown : public ::testing::Environment {
public:
  void TearDown() override { delete QCoreApplication::instance(); }
};

// Made on first use and kept until the process exits, so the path stays the same across tests.
QTemporaryDir& home() {
  static QTemporaryDir dir;
  return dir;
}

}  // namespace

QString ensureApp() {
  // The environment must be set before the QApplication is built, as Qt picks its platform plugin
  // then. Later calls skip the block and just return the path.
  if (!QCoreApplication::instance()) {
    const QString root = home().path();
    qputenv("XDG_DATA_HOME", (root + "/data").toUtf8());
    qputenv("XDG_CONFIG_HOME", (root + "/config").toUtf8());
    qputenv("XDG_CACHE_HOME", (root + "/cache").toUtf8());
    qputenv("XDG_RUNTIME_DIR", (root + "/runtime").toUtf8());
    QDir().mkpath(root + "/runtime");
    // XDG asks for a runtime folder that only its owner can access.
    QFile::setPermissions(root + "/runtime", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // QApplication keeps references to argc and argv, so they have to outlive this call.
    static int argc = 1;
    static char name[] = "kelvo_tests";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
    // Ends Qt's own threads (network, TLS) when the tests end, before the
    // process's exit handlers tear OpenSSL down under them.
    ::testing::AddGlobalTestEnvironment(new ApplicationTearDown);
  }
  return home().path();
}

void resetAppState() {
  ensureApp();
  // The runtime folder is left in place, because only ensureApp()'s first call creates it.
  for (const char* sub : {"/data", "/config", "/cache"}) QDir(home().path() + sub).removeRecursively();
  Preferences::reopen(AppPaths::preferencesFile());
  CacheSystem::_getInstance().resetForTesting();
  AppConfig::cacheInfoPath.clear();
  AppConfig::isShowIntroPage.reset();
  Logger::setLogLevel(LogLevel::none);
}

// The condition is tested before the deadline, so one that already holds gives true even with a
// deadline of 0.
bool spinUntil(const std::function<bool()>& condition, int deadlineMs) {
  QDeadlineTimer deadline(deadlineMs);
  // Wakes the wait now and then so that the deadline is checked without events.
  QTimer wake;
  wake.start(50);
  while (!condition()) {
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    // processEvents() does not carry out deleteLater() requests by itself, so they are sent here
    // for conditions that wait on an object's end.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  return true;
}

}  // namespace kelvo::testing
