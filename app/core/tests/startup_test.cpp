// Start-up order against a recording native side: the awaited SDK call, the
// calls not waited for, the first page, and the mobile first run.
#include "fake_clock.h"
#include "qt_test_env.h"
#include "recording_native_side.h"
#include "core/services/app_config.h"
#include "core/services/cache_system.h"
#include "core/services/event_bus.h"
#include "core/services/platform.h"
#include "core/services/preferences.h"
#include "core/services/small_channels.h"
#include "core/services/zevo_sdk.h"
#include "core/startup/app_startup.h"
#include "core/startup/my_app.h"
#include "core/startup/pages.h"
#include "core/startup/root_window.h"
#include "core/user/login_channel.h"
#include "core/user/user_manager.h"
#include "core/views/intro_screen.h"
#include "core/views/navigator.h"
#include "core/views/tabbar_page.h"

#include "toolkit/standard_message_codec.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <gtest/gtest.h>
#include <memory>

using namespace kelvo;
using namespace kelvo::testing;
using namespace std::chrono_literals;
using toolkit::EncodableMap;
using toolkit::EncodableValue;

namespace {

// Runs appMain() on a real root window with a recording native side in place of the plug-ins, and
// checks which calls go out, in which order, and which page opens. A test first prepares what is
// stored and which calls the native side holds back, then calls start() and waits with started()
// before it looks at a page. hold() and release() decide when a call is answered, which shows what
// the start-up waits for. Stored data survives start(), so a test can set up a user or a setting
// for the next start.
const std::string sdk = "com.norvane.hearthnet/zevoplayer/sdk";
const std::string common = "com.zevocast.common";
const std::string interactive = "com.zevocast.interactive";

class StartupTest : public ::testing::Test {
protected:
  // The user, the SDK and the selected tab live in objects that outlast a test, so each test
  // begins by resetting them. The native side is new each time and therefore has no recorded calls
  // yet.
  void SetUp() override {
    resetAppState();
    UserManager::instance().resetForTesting();
    ZevoSdk::instance().resetForTesting();
    AppConfig::selectIndex = 0;
    native = std::make_unique<RecordingNativeSide>();
    for (const std::string& channel : {sdk, common, interactive}) native->serve(channel);
  }
  // The window goes before the native side it talks to. The platform override is global and would
  // otherwise carry over into the next test.
  void TearDown() override {
    window.reset();
    native.reset();
    Platform::setOverride(std::nullopt);
  }
  // Starts a new "process": fresh caches, a new window.
  void start() {
    // The old window goes before the state it may use is reset. ZevoSdk is not reset here, so a
    // test that wants to see the SDK initialised a second time has to do that itself.
    window.reset();
    UserManager::instance().resetForTesting();
    CacheSystem::_getInstance().resetForTesting();
    window = std::make_unique<RootWindow>();
    appMain(*window);
  }
  bool started() {
    // Asks for exactly one start of the root view. The result is false if it has not happened when
    // spinUntil() gives up.
    return spinUntil([&] { return window->rootViewStarts() == 1; });
  }
  // Needs the root view, so call it after started(). Gives null while the navigator has no page.
  QWidget* firstPage() const {
    Navigator* navigator = window->rootView()->navigator();
    return navigator->depth() ? navigator->topPage() : nullptr;
  }
  // Empty when there is no page or when it is not a PlaceholderPage, so an unexpected kind of page
  // fails the comparison instead of crashing.
  QString firstPageName() const {
    auto* page = qobject_cast<PlaceholderPage*>(firstPage());
    return page ? page->name() : QString();
  }

  // Members end in reverse order of declaration, so the clock outlives the native side and the
  // window.
  FakeClockGuard time;
  std::unique_ptr<RecordingNativeSide> native;
  std::unique_ptr<RootWindow> window;
};

}  // namespace

TEST_F(StartupTest, DesktopWaitsForTheSdkOnlyAndOpensTheLoginPage) {
  native->hold(sdk, "setDebugUtils");
  native->hold(common, "coreOnAppStart");  // never answered: nobody waits for it
  start();
  EXPECT_EQ(window->windowTitle(), "KelvoV1.7.0");
  // setLogLevel arrives while coreOnAppStart is still unanswered, which shows that the start-up
  // goes on without that answer.
  ASSERT_TRUE(spinUntil([&] { return native->find(sdk, "setDebugUtils") && native->find(interactive, "setLogLevel"); }));
  // Gives the root view 100 ms of real time to start too early. It must still wait, because
  // setDebugUtils has no answer yet.
  spinUntil([] { return false; }, 100);
  EXPECT_EQ(window->rootViewStarts(), 0);

  native->release(sdk, "setDebugUtils");
  ASSERT_TRUE(started());
  EXPECT_EQ(firstPageName(), "LoginPage");
  EXPECT_TRUE(window->isVisible());
  ASSERT_TRUE(ZevoSdk::instance().settings());
  EXPECT_EQ(ZevoSdk::instance().settings()->deviceId, "vantro");
  EXPECT_EQ(ZevoSdk::instance().settings()->serviceCacheSize, 200);

  // The whole argument map is compared, so an additional key fails as well as a wrong value.
  EXPECT_EQ(native->find(sdk, "setDebugUtils")->arguments,
            EncodableValue(EncodableMap{{"writeLogs", false}, {"playerLogLevel", 6}, {"transportLogLevel", 6}}));
  EXPECT_EQ(native->find(common, "coreOnAppStart")->arguments,
            EncodableValue(EncodableMap{{"appId", AppConfig::appId().toStdString()},
                                        {"appVer", "1.7.0"},
                                        {"logLevel", 2},
                                        {"ops", EncodableMap{{"logFolder", "education"}}}}));
  EXPECT_EQ(native->find(interactive, "setLogLevel")->arguments, EncodableValue(EncodableMap{{"logLevel", 2}}));
  // The common plug-in is told before the interactive one; each exactly once.
  const auto names = native->callNames();
  EXPECT_EQ(std::count(names.begin(), names.end(), common + "/coreOnAppStart"), 1);
  EXPECT_LT(std::find(names.begin(), names.end(), common + "/coreOnAppStart"),
            std::find(names.begin(), names.end(), interactive + "/setLogLevel"));
}

TEST_F(StartupTest, AStoredUserOpensTheCourseSelection) {
  // The user manager has to finish loading before a user is stored. start() then resets it, so the
  // user found later comes from storage and not from memory.
  QFuture<void> initialised = UserManager::instance().initialize();
  ASSERT_TRUE(waitFor(initialised));
  UserInfo info;
  info.userTarn.n = QStringLiteral("n");
  info.userTarn.t = QStringLiteral("t");
  UserEdu edu;
  edu.id = QStringLiteral("601");
  edu.teacherNumber = QStringLiteral("T1");
  info.userEdus = {edu};
  // The same identity is both in the list and selected. Its teacher number goes with the teacher's
  // course selection as first page; without a stored user the login page opens.
  info.selectUserEdu = edu;
  UserManager::instance().storeUserInfo(info);
  start();
  ASSERT_TRUE(started());
  EXPECT_EQ(firstPageName(), "TeacherCourseSelect");
}

TEST_F(StartupTest, CachedLogLevelNoneIsSentAsSeven) {
  ASSERT_TRUE(waitFor(CacheSystem::_getInstance().loadCacheInfo()));
  CacheSystem::_getInstance().cacheModel().debugParam.sdkLogLevel = SDKLogLevelType::none;
  // Saving matters because start() resets the cache, and the level has to come back from storage.
  // Both plug-ins then get 7, where a start without a stored level sends 2.
  CacheSystem::_getInstance().saveCacheInfo();
  start();
  ASSERT_TRUE(started());
  ASSERT_TRUE(spinUntil([&] { return native->find(interactive, "setLogLevel"); }));
  EXPECT_EQ(native->find(interactive, "setLogLevel")->arguments, EncodableValue(EncodableMap{{"logLevel", 7}}));
  const auto& args = std::get<EncodableMap>(native->find(common, "coreOnAppStart")->arguments.variant());
  EXPECT_EQ(args.at("logLevel"), EncodableValue(7));
}

TEST_F(StartupTest, FailedStepsStillEndOnTheRootView) {
  native.reset();  // no plug-in answers: the SDK step fails
  start();
  ASSERT_TRUE(started());
  EXPECT_EQ(firstPageName(), "LoginPage");
  // Empty settings show that the SDK step really failed, and yet the root view and the login page
  // came up.
  EXPECT_FALSE(ZevoSdk::instance().settings());
  EXPECT_EQ(SDKLogLevel::info, pluginLogLevel(SDKLogLevelType::info));
  EXPECT_EQ(SDKLogLevel::error, pluginLogLevel(SDKLogLevelType::error));
  EXPECT_EQ(SDKLogLevel::debug, pluginLogLevel(SDKLogLevelType::debug));
}

TEST_F(StartupTest, MobileFirstRunShowsTheIntroAndTheConsentInitialisesTheSdk) {
  Platform::setOverride(PlatformKind::android);
  start();
  ASSERT_TRUE(started());
  auto* intro = qobject_cast<IntroScreen*>(firstPage());
  ASSERT_TRUE(intro);
  // Until the user consents, the SDK must not be touched, even though the root view has already
  // started.
  EXPECT_FALSE(native->find(sdk, "setDebugUtils"));

  Navigator* navigator = window->rootView()->navigator();
  // The dialog opens 100 ms after the intro: at 99 there is one page on the navigator, and one
  // millisecond later there are two.
  time.clock.advance(99ms);
  EXPECT_EQ(navigator->depth(), 1);
  time.clock.advance(1ms);
  ASSERT_EQ(navigator->depth(), 2);
  auto* dialog = qobject_cast<ProtocolDialog*>(navigator->topPage());
  ASSERT_TRUE(dialog);
  EXPECT_FALSE(navigator->maybePop());  // the back action cannot close it
  dialog->acknowledge();                // not ticked: nothing
  EXPECT_EQ(navigator->depth(), 2);
  EXPECT_FALSE(Preferences::instance().getBool("isShowIntroPageKey"));
  dialog->toggleConsent();
  dialog->acknowledge();
  EXPECT_EQ(navigator->depth(), 1);
  // False is the value that marks the intro as done: a start that finds it stored goes straight to
  // the tab shell.
  EXPECT_EQ(Preferences::instance().getBool("isShowIntroPageKey"), false);
  ASSERT_TRUE(spinUntil([&] { return native->find(sdk, "setDebugUtils"); }));

  intro->onDonePress();
  ASSERT_TRUE(qobject_cast<TabbarPage*>(navigator->topPage()));
  // The intro is replaced and not covered, so the back action cannot lead to it again.
  EXPECT_EQ(navigator->routeNames(), QStringList({"home"}));

  // The next start goes straight to the tab shell and initialises the SDK itself.
  ZevoSdk::instance().resetForTesting();
  // A new recorder has no calls from the first run, so the setDebugUtils found below must come
  // from this start.
  native = std::make_unique<RecordingNativeSide>();
  native->serve(sdk);
  start();
  ASSERT_TRUE(started());
  EXPECT_TRUE(qobject_cast<TabbarPage*>(firstPage()));
  EXPECT_TRUE(native->find(sdk, "setDebugUtils"));
}

TEST_F(StartupTest, TheFirstPageIsBuiltOnceAndTheShellKeepsItsInterruptHandler) {
  Platform::setOverride(PlatformKind::android);
  native->serve(LoginChannel::channelName);
  // The sign-in stays unanswered, so the shell remains in the state in which it waits for it.
  native->hold(LoginChannel::channelName, "login");
  Preferences::instance().setBool("isShowIntroPageKey", false);
  // The factory shares ownership of the counter, so it stays valid for as long as the factory
  // exists. The factory is global and is cleared again once the start is over.
  auto livePages = std::make_shared<int>(0);
  Pages::setFactory(PageId::LivePage, [livePages](const QVariant&) {
    ++*livePages;
    return new QWidget;
  });
  start();
  ASSERT_TRUE(started());
  spinUntil([] { return false; }, 200);  // time for a second start, were there one
  Pages::setFactory(PageId::LivePage, {});
  EXPECT_EQ(window->rootViewStarts(), 1);
  EXPECT_EQ(*livePages, 1);
  ASSERT_TRUE(qobject_cast<TabbarPage*>(firstPage()));
  // One shell, one native sign-in.
  time.clock.advance(1000ms);
  ASSERT_TRUE(spinUntil([&] { return native->find(LoginChannel::channelName, "login"); }));
  spinUntil([] { return false; }, 100);
  const auto names = native->callNames();
  EXPECT_EQ(std::count(names.begin(), names.end(), std::string(LoginChannel::channelName) + "/login"), 1);

  // The end of an audio interruption restarts the live lesson on the first tab.
  int liveStarts = 0;
  EventSubscriptions subscriptions;
  subscriptions.on(EventNames::liveStart, this, "liveStart", [&](const QVariant&) { ++liveStarts; });
  bool answered = false;
  // Sends the message in the direction from the platform to the application. The wait for the
  // reply makes sure the handler has run before the events are counted.
  native->native().Send(InterruptChannel::channelName,
                        toolkit::StandardMessageCodec::Encode(EncodableValue("AVAudioSessionInterruptionTypeEnded")),
                        [&](std::vector<uint8_t>) { answered = true; });
  ASSERT_TRUE(spinUntil([&] { return answered; }));
  EXPECT_EQ(liveStarts, 1);
}

TEST_F(StartupTest, TheDesktopFirstPageIsBuiltOnce) {
  auto loginPages = std::make_shared<int>(0);
  // Counts how often the page is built, because a page built twice and then replaced would look
  // the same on the screen.
  Pages::setFactory(PageId::LoginPage, [loginPages](const QVariant&) {
    ++*loginPages;
    return new QWidget;
  });
  start();
  ASSERT_TRUE(started());
  spinUntil([] { return false; }, 200);
  Pages::setFactory(PageId::LoginPage, {});
  EXPECT_EQ(window->rootViewStarts(), 1);
  EXPECT_EQ(*loginPages, 1);
  EXPECT_EQ(window->minimumSize(), QSize(860, 614));  // pages overlap below it
}

TEST_F(StartupTest, QtsOwnButtonsSpeakChinese) {
  start();
  ASSERT_TRUE(started());
  // Created after the start on purpose: the texts of the standard buttons depend on what the
  // start-up has set up for the application.
  QDialogButtonBox buttons(QDialogButtonBox::Cancel | QDialogButtonBox::Save);
  EXPECT_EQ(buttons.button(QDialogButtonBox::Cancel)->text(), "取消");
  EXPECT_EQ(buttons.button(QDialogButtonBox::Save)->text(), "保存");
}
