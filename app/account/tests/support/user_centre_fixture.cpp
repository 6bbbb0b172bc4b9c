/*
 * Puts a fake user centre on loopback behind the sign-in code and catches toasts and log lines for
 * the tests. SetUp() starts the fake, stores its address in the preferences and hooks the toasts
 * and the log; openWindow() builds the views when a test asks for them. TearDown() removes the
 * views first, then the hooks, then the fake, and last resets the shared singletons, which would
 * otherwise carry state into the next test.
 */
#include "user_centre_fixture.h"

#include "account/account_pages.h"
#include "kelvo_testing/test_certificates.h"
#include "core/log/logger.h"
#include "account/login/loading_barrier.h"
#include "account/login/login_manager.h"
#include "account/login/user_centre_settings.h"
#include "core/services/platform.h"
#include "core/services/preferences.h"
#include "core/services/window_close_hook.h"
#include "core/views/toast.h"

namespace kelvo::testing {

void UserCentreTest::SetUp() {
  BackendTest::SetUp();
  account::installAccountPages();
  Platform::setOverride(PlatformKind::linux);
  const TestCertificates& certs = TestCertificates::shared();
  QString error;
  centre.reset(FakeUserCentre::fromFiles(QString::fromStdString(certs.serverCertificate.string()),
                                         QString::fromStdString(certs.serverKey.string()), nullptr, &error));
  ASSERT_TRUE(centre) << error.toStdString();
  ASSERT_TRUE(centre->listenOnLoopback()) << centre->listenError().toStdString();
  Preferences::instance().setString(QLatin1String(account::UserCentreSettings::baseAddressKey), centre->baseUrl());
  account::LoginManager::instance().resetForTesting();
  account::LoadingBarrier::instance().dismiss();
  _toastConnection = QObject::connect(&Toast::instance(), &Toast::shown, [this](const QString& t) { toasts << t; });
  Logger::setLogLevel(LogLevel::debug);
  Logger::setConsoleSink([this](const QString& line) { logLines << line; });
}

void UserCentreTest::TearDown() {
  window.reset();
  root = nullptr;
  overlay = nullptr;
  // The sink and the toast slot capture this, and no context object ties the connection to the
  // fixture, so both must go before it is destroyed.
  Logger::setConsoleSink([](const QString&) {});
  Logger::setLogLevel(LogLevel::none);
  QObject::disconnect(_toastConnection);
  // Closing the user centre ends every request still waiting.
  centre.reset();
  // The condition is never true, so this waits out its limit and lets ended requests report back
  // before the login manager is reset.
  spinUntil([] { return false; }, 20);
  account::LoginManager::instance().resetForTesting();
  account::LoadingBarrier::instance().dismiss();
  WindowCloseHook::setHandler({});
  Platform::setOverride(std::nullopt);
  BackendTest::TearDown();
}

MyApp& UserCentreTest::openWindow() {
  window = std::make_unique<QWidget>();
  window->resize(1280, 800);
  root = new MyApp(window.get());
  root->setGeometry(0, 0, 1280, 800);
  // Created after root, so as a later sibling it is stacked above it.
  overlay = new OverlayLayer(window.get());
  overlay->setGeometry(0, 0, 1280, 800);
  window->show();
  return *root;
}

bool UserCentreTest::loadingShown() const { return overlay && overlay->isLoadingShown(); }

}  // namespace kelvo::testing
