/*
 * Brings the application up as a chain of futures ending in the root view. startApplication
 * installs the channel messenger and texture store, creates the window and hands it to appMain.
 * There the configuration runs on its own, while preferences, player SDK, backend address and user
 * store are waited for. Steps wrapped in settled log their failure and let the chain go on, so a
 * broken service does not keep the first page away.
 */
#include "core/startup/app_startup.h"

#include "core/log/log.h"
#include "core/net/net_work_api_manager.h"
#include "core/services/app_channels.h"
#include "core/services/app_config.h"
#include "core/services/app_paths.h"
#include "core/services/app_textures.h"
#include "core/services/cache_system.h"
#include "core/services/futures.h"
#include "core/services/platform.h"
#include "core/services/preferences.h"
#include "core/services/window_utils.h"
#include "core/services/zevo_sdk.h"
#include "core/startup/my_app.h"
#include "core/startup/qt_translations.h"
#include "core/startup/root_window.h"
#include "toolkit_qt/method_channel.h"
#include "core/user/user_manager.h"
#include "core/views/overlay_layer.h"

#include <QCoreApplication>
#include <QFile>
#include <QPointer>
#include <cstdio>

namespace kelvo {

namespace {

const QString tag = QStringLiteral("[Startup]");

// Completes when `step` has ended either way; a failure is logged.
template<class T>
QFuture<void> settled(QFuture<T> step, const QString& what) {
  // Taking the future itself makes this run after a failure too; waitForFinished then rethrows the
  // error for the handlers below. The first handles std::exception, the second whatever else was
  // thrown.
  return step.then([](QFuture<T> done) { done.waitForFinished(); })
      .onFailed([what](const std::exception& error) {
        logE(tag, what + QStringLiteral(" failed: ") + QString::fromUtf8(error.what()));
      })
      .onFailed([what] { logE(tag, what + QStringLiteral(" failed")); });
}

void sendInteractiveLogLevel(SDKLogLevel level) {
  const toolkit::app::MethodChannel channel(AppChannels::messenger(), QStringLiteral("com.zevocast.interactive"));
  // The returned future is dropped: start-up neither waits for this call nor notices its failure.
  channel.invokeMethod(QStringLiteral("setLogLevel"), toolkit::EncodableMap{{"logLevel", int32_t(level)}});
}

}  // namespace

SDKLogLevel pluginLogLevel(SDKLogLevelType cached) {
  switch (cached) {
    case SDKLogLevelType::none: return SDKLogLevel::none;
    case SDKLogLevelType::error: return SDKLogLevel::error;
    case SDKLogLevelType::info: return SDKLogLevel::info;
    case SDKLogLevelType::debug: return SDKLogLevel::debug;
  }
  // Reached when the cached value matches no enumerator; logging is then off.
  return SDKLogLevel::none;
}

QFuture<void> initMeetingConfig() {
  return setLogLevel(Platform::isProductEnv() ? LogLevel::info : LogLevel::debug)
      .then([] { return CacheSystem::_getInstance().loadCacheInfo(); })
      .unwrap()
      .then([] {
        // The stored level is known only after the load above, so the native start has to follow
        // it.
        const SDKLogLevel level = pluginLogLevel(CacheSystem::_getInstance().cacheModel().debugParam.sdkLogLevel);
        VantroCommonPlugin::coreOnAppStart(AppConfig::appId(), AppConfig::appVersion(), level,
                                           toolkit::EncodableMap{{"logFolder", "education"}});
        sendInteractiveLogLevel(level);
        // Loads the cache a second time, now after the native start call; unwrap makes the outer
        // future wait for this load.
        return CacheSystem::_getInstance().loadCacheInfo();
      })
      .unwrap();
}

void configLoading() {
  // The reference matters: assigning through it resets the shared style, where a copy would change
  // nothing.
  LoadingStyle& style = OverlayLayer::style();
  style = LoadingStyle{};
}

QFuture<void> appMain(RootWindow& window) {
  QPointer<RootWindow> target(&window);
  installQtTranslations();
  // Not waited for, so the root view may start before the configuration is complete.
  settled(initMeetingConfig(), QStringLiteral("start-up configuration"));
  setTitle(&window, QStringLiteral("KelvoV") + AppConfig::appVersion());
  setRoomWindowSize(&window);
  // A mobile platform chosen on a desktop system shows in a phone-size window.
  if (!isDeskTop()) window.resize(390, 844);

  // Carries the user store's future from the step that starts it to the later step that waits for
  // it. Loading thus overlaps the SDK and backend steps, yet ends before MyApp::homePage asks
  // whether a user is signed in.
  auto userStore = std::make_shared<QFuture<void>>();
  return Preferences::obtain()
      .then([userStore](Preferences* store) {
        // Must be set before the root view is built: the branch below, MyApp::homePage and
        // popToFirstPage all read it.
        AppConfig::isShowIntroPage = store->getBool(QStringLiteral("isShowIntroPageKey"));
        *userStore = UserManager::instance().initialize();
        // On mobile, the player SDK is not initialised here while the intro is still to be shown.
        if (AppConfig::isShowIntroPage == false || isDeskTop()) {
          return settled(nextTurn().then([] {
            const QString cache = AppPaths::cacheDir();
            AppPaths::makePrivateDir(cache);
            return ZevoSdk::instance().init(AppConfig::appId(), LogConfig{}, AppConfig::imei(), cache);
          }).unwrap(), QStringLiteral("player SDK initialisation"));
        }
        return QtFuture::makeReadyFuture();
      })
      .unwrap()
      .then([] { return settled(NetWorkApiManager::resetEnvironment(), QStringLiteral("backend address reset")); })
      .unwrap()
      .then([userStore] { return settled(*userStore, QStringLiteral("user store")); })
      .unwrap()
      .then(&window, [target] {
        // Qt's locale data is there from the start, so date formatting needs no
        // second start of the root view: a second one would build the first
        // page, its sign-in and its requests all over again.
        target->startRootView();
        configLoading();
      });
}

namespace {

long residentKilobytes() {
  QFile status(QStringLiteral("/proc/self/status"));
  // Where this file does not exist, as on systems other than Linux, the result is -1.
  if (!status.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : status.readAll().split('\n')) {
    // For "VmRSS:   51234 kB", dropping six characters and trimming leaves "51234 kB", and its
    // first word gives 51234.
    if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').first().toLong();
  }
  return -1;
}

// In builds that are not product builds: report the first page (for the
// start-up benchmark) or save a picture of it, then quit.
void watchFirstPage(RootWindow& window) {
  if (Platform::isProductEnv()) return;
  const bool report = qEnvironmentVariableIsSet("KELVO_STARTUP_REPORT");
  const QString screenshot = qEnvironmentVariable("KELVO_SCREENSHOT");
  if (!report && screenshot.isEmpty()) return;
  QObject::connect(&window, &RootWindow::rootViewStarted, &window, [&window, report, screenshot] {
    if (report) std::printf("first-page rss-kb=%ld\n", residentKilobytes());
    // Piped output is buffered, so it is flushed before the application quits.
    std::fflush(stdout);
    if (!screenshot.isEmpty()) window.grab().save(screenshot);
    QCoreApplication::quit();
  }, Qt::SingleShotConnection);
}

}  // namespace

std::unique_ptr<RootWindow> startApplication(toolkit::BinaryMessenger& messenger, toolkit::TextureStore& textures) {
  // Both are set before appMain, whose first steps already send through the messenger. Only
  // addresses are passed on, so the caller keeps ownership and must keep both objects alive while
  // they are used.
  AppChannels::setMessenger(&messenger);
  AppTextures::setStore(&textures);
  auto window = std::make_unique<RootWindow>();
  // Connected before appMain, so that the first rootViewStarted signal cannot be missed.
  watchFirstPage(*window);
  // The future is dropped; the window may be returned before its root view exists.
  appMain(*window);
  return window;
}

}  // namespace kelvo
