// The mobile tab shell's events: tab changes, connectivity, interruptions,
// lifecycle, the tab bar's visibility, and its subscriptions going with it.
#include "fake_clock.h"
#include "qt_test_env.h"
#include "core/services/app_config.h"
#include "core/services/event_bus.h"
#include "core/services/keep_awake.h"
#include "core/services/platform.h"
#include "core/services/screen_brightness.h"
#include "core/user/user_manager.h"
#include "core/views/intro_slider.h"
#include "core/views/tabbar_page.h"
#include "core/views/toast.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace kelvo;
using namespace kelvo::testing;

namespace {

// The events that the fixture records; any other name leaves `events` unchanged.
const QStringList watched = {EventNames::liveStart, EventNames::liveStop, EventNames::vodPause, EventNames::vodRefresh,
                             EventNames::showTabbar};

// Each test gets a fresh TabbarPage on the first tab, with nobody signed in and the platform set
// to Android. Watched bus events and toast texts are collected in order, and tests compare the
// whole list, clearing it between steps so that a check sees one step only.
class TabbarTest : public ::testing::Test {
protected:
  void SetUp() override {
    resetAppState();
    UserManager::instance().resetForTesting();
    Platform::setOverride(PlatformKind::android);
    AppConfig::selectIndex = 0;
    for (const QString& name : watched) {
      subscriptions.on(name, this, name.toUtf8().constData(), [this, name](const QVariant&) {
        // Cuts the common part of the names, leaving short ones such as "LiveStop" for the
        // expectations.
        events << QString(name).remove(QStringLiteral("eventName"));
      });
    }
    toastConnection = QObject::connect(&Toast::instance(), &Toast::shown, [this](const QString& t) { toasts << t; });
    // Built after the subscriptions and the platform override are in place; the clear that follows
    // drops whatever events construction sent.
    page = std::make_unique<TabbarPage>();
    events.clear();
  }
  void TearDown() override {
    // The page goes while the platform override still holds. The toast connection has to be cut by
    // hand, since its lambda captures this fixture and has no receiver object to end it.
    page.reset();
    QObject::disconnect(toastConnection);
    Platform::setOverride(std::nullopt);
    AppConfig::selectIndex = 0;
  }

  FakeClockGuard time;  // the native sign-in waits on it and never gets further
  EventSubscriptions subscriptions;
  QMetaObject::Connection toastConnection;
  QStringList events;
  QStringList toasts;
  std::unique_ptr<TabbarPage> page;
};

}  // namespace

// Walks from tab 0 to 1, 1 again, 0 and 2. Entering tab 1 stops live and refreshes the recordings,
// going back to 0 only pauses them, and tab 2 silences both.
TEST_F(TabbarTest, TabChangesTellThePlayers) {
  page->selectTab(1);
  EXPECT_EQ(events, QStringList({"LiveStop", "VodRefresh"}));
  events.clear();
  page->selectTab(1);  // the same tab: nothing
  EXPECT_TRUE(events.isEmpty());
  page->selectTab(0);  // not signed in: no live start
  EXPECT_EQ(events, QStringList({"VodPause"}));
  events.clear();
  page->selectTab(2);
  EXPECT_EQ(events, QStringList({"LiveStop", "VodPause"}));
  EXPECT_EQ(AppConfig::selectIndex, 2);
}

TEST_F(TabbarTest, NetworkComingBackOnTheLiveTabRestartsLive) {
  using C = Connection;
  // The first report is wifi with no loss before it, so nothing restarts.
  page->updateConnectionStatus(C::wifi);
  EXPECT_TRUE(events.isEmpty());
  page->updateConnectionStatus(C::none);
  EXPECT_EQ(events, QStringList({"LiveStop", "VodPause"}));
  // The toast says that the network is unavailable; the one expected further down says that mobile
  // data is in use.
  EXPECT_EQ(toasts.last(), "网络不可用");
  events.clear();
  // The remembered state stays "no network": every later change restarts live.
  page->updateConnectionStatus(C::wifi);
  page->updateConnectionStatus(C::mobile);
  EXPECT_EQ(events, QStringList({"LiveStart", "LiveStart"}));
  EXPECT_EQ(toasts.last(), "正在使用流量");
  events.clear();
  // Connection::other sends nothing, even though the loss is still remembered.
  page->updateConnectionStatus(C::other);
  EXPECT_TRUE(events.isEmpty());
}

TEST_F(TabbarTest, InterruptionsLifecycleAndTabbarVisibility) {
  page->handleInterruption("AVAudioSessionInterruptionTypeBegan");
  page->handleInterruption("AVAudioSessionInterruptionTypeEnded");
  // The single LiveStart belongs to the end of the interruption; its beginning sends no watched
  // event.
  EXPECT_EQ(events, QStringList({"LiveStart"}));
  events.clear();
  // Leaving the active state stops live and coming back starts it, both on tab 0, where the page
  // began.
  AppLifecycle::instance().handleApplicationState(Qt::ApplicationInactive);
  AppLifecycle::instance().handleApplicationState(Qt::ApplicationActive);
  EXPECT_EQ(events, QStringList({"LiveStop", "LiveStart"}));

  EventBus::instance().emit(EventNames::hideTabbar);
  EXPECT_TRUE(page->isTabbarHidden());
  EventBus::instance().emit(EventNames::showTabbar);
  EXPECT_FALSE(page->isTabbarHidden());

  // Destroying the page must remove its listeners from the bus, which outlives it. A count of 0
  // also requires that nothing else in the process listens to these names. TearDown's own reset
  // then finds an empty pointer, which is fine.
  page.reset();
  for (const QString& name : {EventNames::login, EventNames::logout, EventNames::hideTabbar}) {
    EXPECT_EQ(EventBus::instance().listenerCount(name), 0) << name.toStdString();
  }
}

TEST_F(TabbarTest, TheSelectedTabIsBlueWithALineUnderItAndOnlyThePersonalTabLetsTheScreenSleep) {
  page->resize(390, 844);
  page->show();
  // Real clicks and the grabbed image need a window that is shown and laid out.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get()));
  EXPECT_TRUE(KeepAwake::instance().isKeepingScreenOn());
  QTest::mouseClick(page->tabButton(2), Qt::LeftButton);
  EXPECT_EQ(AppConfig::selectIndex, 2);
  EXPECT_FALSE(KeepAwake::instance().isKeepingScreenOn());  // the personal page lets the screen sleep
  EXPECT_TRUE(page->tabButton(2)->isChecked());
  EXPECT_FALSE(page->tabButton(0)->isChecked());
  // Taken while tab 2 is selected, so the loop compares one selected and one unselected tab in the
  // same picture.
  const QImage shot = page->grab().toImage();
  auto pixel = [&](int tab, QPoint at) {
    // The point is given in the button's coordinates and mapped to the page's. Image pixels match
    // those only at a device pixel ratio of 1.
    return QColor(shot.pixel(page->tabButton(tab)->mapTo(page.get(), at)));
  };
  for (int tab : {0, 2}) {
    const QSize size = page->tabButton(tab)->size();
    // No pressed box behind either tab: the bar's white shows at the corners.
    EXPECT_EQ(pixel(tab, QPoint(2, 2)), QColor(Qt::white)) << tab;
    EXPECT_EQ(pixel(tab, QPoint(size.width() - 3, size.height() / 2)), QColor(Qt::white)) << tab;
    // The middle of the button's lowest pixel row, where the selection line runs: blue for tab 2,
    // white for tab 0.
    const QColor bottom = pixel(tab, QPoint(size.width() / 2, size.height() - 1));
    EXPECT_EQ(bottom, tab == 2 ? AppConfig::textBlueColor : QColor(Qt::white)) << tab;
  }
  // Leaving the personal tab must turn keeping the screen on back on.
  QTest::mouseClick(page->tabButton(1), Qt::LeftButton);
  EXPECT_TRUE(KeepAwake::instance().isKeepingScreenOn());
}

TEST_F(TabbarTest, TheSignInTurnsTheWindowToPortrait) {
  QWidget window;
  window.resize(844, 390);
  // The window owns this page as its parent and deletes it at the end of the test. The landscape
  // size of 844 by 390 must come out swapped.
  new TabbarPage(&window);  // nobody is signed in: the shell signs in, in portrait
  window.show();
  ASSERT_TRUE(spinUntil([&] { return window.size() == QSize(390, 844); }));
}

TEST_F(TabbarTest, TheShellReadsTheScreenBrightness) {
  // Emptied first, so that a value appearing later can only come from a read after this point. The
  // read may finish after the constructor, hence the wait.
  AppConfig::optBrightnessValue.reset();
  page = std::make_unique<TabbarPage>();
  ASSERT_TRUE(spinUntil([] { return AppConfig::optBrightnessValue.has_value(); }));
  // Compares with a direct read of the same folder, so the test holds on machines with and without
  // a backlight.
  EXPECT_EQ(*AppConfig::optBrightnessValue, ScreenBrightness::readBacklight(QStringLiteral("/sys/class/backlight")));
  QTemporaryDir sys;
  // Creates the parent folders before the file. A failed assertion inside the lambda leaves only
  // the lambda, not the test.
  auto write = [&](const QString& path, const QByteArray& text) {
    QDir().mkpath(QFileInfo(sys.path() + path).path());
    QFile file(sys.path() + path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
  };
  // With no device folder at all the result is full brightness.
  EXPECT_EQ(ScreenBrightness::readBacklight(sys.path()), 1.0);
  // The first device has a brightness that is not a number and must be passed over; the second
  // gives 30 / 120 = 0.25.
  write("/a_broken/brightness", "x\n");
  write("/a_broken/max_brightness", "100\n");
  write("/b_panel/brightness", "30\n");
  write("/b_panel/max_brightness", "120\n");
  EXPECT_EQ(ScreenBrightness::readBacklight(sys.path()), 0.25);
}

// With 3 dots and a size of 8, the two margins add up to 32, and each page moves the dot by 16:
// page 0 gives 0 and 32, page 0.5 gives 8 and 24, page 2 gives 32 and 0. Passing true as the last
// argument swaps the sides, so page 0 then gives 32 and 0.
TEST(IntroSlider, MovingDotSitsOnTheFirstAndLastDot) {
  EXPECT_EQ(IntroSlider::movingDotMargins(3, 8, 0, false), std::make_pair(0.0, 32.0));
  EXPECT_EQ(IntroSlider::movingDotMargins(3, 8, 2, false), std::make_pair(32.0, 0.0));
  EXPECT_EQ(IntroSlider::movingDotMargins(3, 8, 0, true), std::make_pair(32.0, 0.0));
  EXPECT_EQ(IntroSlider::movingDotMargins(3, 8, 0.5, false), std::make_pair(8.0, 24.0));
}
