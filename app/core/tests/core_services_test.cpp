// The shared services that pages and the room systems use instead of Qt:
// address log form, lifecycle, window-close hook, connectivity.
#include "fake_connectivity.h"
#include "core/net/address_log_form.h"
#include "qt_test_env.h"
#include "core/services/app_lifecycle.h"
#include "core/services/window_close_hook.h"
#include "core/startup/root_window.h"

#include <QPromise>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace kelvo;

TEST(AddressLogForm, KeepsSchemeHostPortAndPathOnly) {
  const struct {
    const char* address;
    const char* logged;
  } cases[] = {
      {"https://host.example/a/b.m3u8?sign=secret&t=1", "https://host.example/a/b.m3u8"},
      {"rtmp://push.example:1935/live/room?key=secret#frag", "rtmp://push.example:1935/live/room"},
      {"wss://user:password@rtc.example/rtc", "wss://rtc.example/rtc"},
      {"https://host.example", "https://host.example"},
      {"", "<not an address>"},
      {"no scheme here", "<not an address>"},
  };
  for (const auto& c : cases) EXPECT_EQ(addressLogForm(QString::fromUtf8(c.address)), QString::fromUtf8(c.logged)) << c.address;
}

TEST(AppLifecycle, PausedAndResumedFollowThePlatformWithoutRepeats) {
  kelvo::testing::ensureApp();
  AppLifecycle& lifecycle = AppLifecycle::instance();
  lifecycle.handleApplicationState(Qt::ApplicationActive);
  QStringList log;
  QObject context;
  QObject::connect(&lifecycle, &AppLifecycle::paused, &context, [&] { log << "paused"; });
  QObject::connect(&lifecycle, &AppLifecycle::resumed, &context, [&] { log << "resumed"; });
  QObject::connect(&lifecycle, &AppLifecycle::stateChanged, &context, [&](AppLifecycleState s) {
    log << QString("state%1").arg(static_cast<int>(s));
  });

  const Qt::ApplicationState sequence[] = {
      Qt::ApplicationInactive,   // focus lost: not paused
      Qt::ApplicationActive,     // back from inactive: no resumed
      Qt::ApplicationSuspended,  // paused
      Qt::ApplicationHidden,     // still paused: dropped
      Qt::ApplicationActive,     // resumed
      Qt::ApplicationActive,     // repeat: dropped
  };
  for (Qt::ApplicationState s : sequence) lifecycle.handleApplicationState(s);
  EXPECT_EQ(log, QStringList({"state1", "state0", "state2", "paused", "state0", "resumed"}));
}

TEST(WindowCloseHook, TheWindowClosesOnlyOnTheHandlersYes) {
  kelvo::testing::ensureApp();
  RootWindow window;
  window.show();
  int asked = 0;
  QPromise<bool>* pending = nullptr;
  auto promise = std::make_unique<QPromise<bool>>();
  WindowCloseHook::setHandler([&] {
    ++asked;
    promise = std::make_unique<QPromise<bool>>();
    pending = promise.get();
    pending->start();
    return pending->future();
  });

  window.close();
  window.close();  // a second request while the question is open asks nothing more
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(window.isVisible());
  pending->addResult(false);
  pending->finish();
  QCoreApplication::processEvents();
  EXPECT_TRUE(window.isVisible());

  window.close();
  EXPECT_EQ(asked, 2);
  pending->addResult(true);
  pending->finish();
  QCoreApplication::processEvents();
  EXPECT_FALSE(window.isVisible());

  // A handler that answers at once decides the request itself, with no later turn.
  RootWindow kept;
  kept.show();
  WindowCloseHook::setHandler([] { return QtFuture::makeReadyFuture(false); });
  EXPECT_FALSE(kept.close());
  EXPECT_TRUE(kept.isVisible());
  WindowCloseHook::setHandler([] { return QtFuture::makeReadyFuture(true); });
  EXPECT_TRUE(kept.close());
  EXPECT_FALSE(kept.isVisible());

  // A question torn down unanswered keeps the window, and the next request asks again.
  RootWindow dropped;
  dropped.show();
  asked = 0;
  WindowCloseHook::setHandler([&] {
    ++asked;
    promise = std::make_unique<QPromise<bool>>();
    promise->start();
    return promise->future();
  });
  dropped.close();
  promise.reset();
  QCoreApplication::processEvents();
  EXPECT_TRUE(dropped.isVisible());
  dropped.close();
  EXPECT_EQ(asked, 2);
  promise->addResult(true);
  promise->finish();
  QCoreApplication::processEvents();
  EXPECT_FALSE(dropped.isVisible());

  WindowCloseHook::setHandler(nullptr);
  RootWindow unguarded;
  unguarded.show();
  unguarded.close();
  EXPECT_FALSE(unguarded.isVisible());
}

TEST(Connectivity, AFakeIsTheMonitorWhileItLivesAndNotifiesChangesOnce) {
  kelvo::testing::ensureApp();
  int changes = 0;
  {
    kelvo::testing::FakeConnectivityMonitor fake(Connection::wifi);
    EXPECT_EQ(&ConnectivityMonitor::instance(), &fake);
    QObject::connect(&fake, &ConnectivityMonitor::connectionChanged, [&] { ++changes; });
    fake.goOffline();
    fake.goOffline();
    EXPECT_FALSE(ConnectivityMonitor::instance().isOnline());
    fake.goOnline(Connection::ethernet);
  }
  EXPECT_EQ(changes, 2);
  EXPECT_NE(dynamic_cast<SystemConnectivityMonitor*>(&ConnectivityMonitor::instance()), nullptr);
}
