// Sign-in on the mobile layout: the native login channel, the tab shell's
// sign-in flow against the fake backend, and the password change.
#include "backend_fixture.h"
#include "recording_native_side.h"
#include "core/services/app_config.h"
#include "core/services/event_bus.h"
#include "core/services/platform.h"
#include "core/startup/my_app.h"
#include "core/startup/pages.h"
#include "core/user/login_channel.h"
#include "core/user/user_manager.h"
#include "core/views/tabbar_page.h"
#include "core/views/toast.h"

using namespace kelvo;
using namespace kelvo::testing;
using namespace std::chrono_literals;
using toolkit::EncodableMap;

namespace {

// Runs sign-in as the mobile layout does it, from the tab shell through the native login channel
// to the backend, with both far ends scripted. startTabShell builds the app; one second later on
// the fake clock the shell asks the channel, and the credentials it gets lead to the user's
// identities. The attempt ends signed in, at a page for choosing an identity, or in a logout
// event. Tests watch toasts, logout events and the navigator's depth. The app, the platform
// override and the AppConfig values are put back after each test.
class MobileLoginTest : public BackendTest {
protected:
  void SetUp() override {
    BackendTest::SetUp();
    native = std::make_unique<RecordingNativeSide>();
    native->serve(LoginChannel::channelName);
    native->answer(LoginChannel::channelName, "login",
                   EncodableMap{{"nid", "10001"}, {"n", "n-cookie+1/=" }, {"t", "t-cookie&2"}});
    // No context object is given, so the connection would outlive this fixture and write into a
    // dead list; TearDown has to cut it.
    toastConnection = QObject::connect(&Toast::instance(), &Toast::shown, [this](const QString& t) { toasts << t; });
  }
  void TearDown() override {
    // The app goes first, while the native side and the backend it talks to still stand.
    app.reset();
    QObject::disconnect(toastConnection);
    native.reset();
    Platform::setOverride(std::nullopt);
    AppConfig::isShowIntroPage.reset();
    AppConfig::selectIndex = 0;
    BackendTest::TearDown();
  }
  void startTabShell() {
    // Platform and intro flag have to be set before the app is built, since they decide the root
    // page; the assertion confirms that it is the tab shell.
    Platform::setOverride(PlatformKind::android);
    AppConfig::isShowIntroPage = false;
    app = std::make_unique<MyApp>();
    ASSERT_TRUE(qobject_cast<TabbarPage*>(app->navigator()->topPage()));
  }

  std::unique_ptr<RecordingNativeSide> native;
  std::unique_ptr<MyApp> app;
  QMetaObject::Connection toastConnection;
  QStringList toasts;
};

}  // namespace

TEST_F(MobileLoginTest, DesktopLoginNeverAsksTheNativeSide) {
  // With the account passed in and no mobile platform set, the login channel stays unused.
  settle(UserManager::instance().login(account()));
  EXPECT_TRUE(native->calls().empty());
}

TEST_F(MobileLoginTest, OneIdentitySignsInAtOnce) {
  Json list = fakeBackendData("/User/getUserList");
  // The fake data holds several identities. Emptying the students and removing the second teacher
  // leaves one, so there is nothing to choose.
  list["student_list"] = Json::array();
  list["teacher_list"].erase(1);
  backend->setData("/User/getUserList", list);
  startTabShell();
  // The predicate is never true, so this just lets events run for a moment while the fake clock
  // stands still.
  spinUntil([] { return false; }, 50);
  EXPECT_TRUE(native->calls().empty());  // the channel is asked one second later
  time.clock.advance(1000ms);
  ASSERT_TRUE(spinUntil([] { return UserManager::instance().isLogin(); }));
  EXPECT_EQ(native->calls().at(0).method, "login");
  EXPECT_EQ(UserManager::instance().userInfo()->selectUserEdu->id, "601");
  EXPECT_EQ(toasts, QStringList({"登录成功"}));
  // Depth 1 means that no choice page was opened on the way.
  EXPECT_EQ(app->navigator()->depth(), 1);
}

TEST_F(MobileLoginTest, SeveralIdentitiesOpenTheChoiceAndAFailureSignsOut) {
  startTabShell();
  time.clock.advance(1000ms);
  ASSERT_TRUE(spinUntil([&] { return app->navigator()->depth() == 2; }));
  auto* choice = qobject_cast<PlaceholderPage*>(app->navigator()->topPage());
  ASSERT_TRUE(choice);
  EXPECT_EQ(choice->name(), "select_user");

  // Closing the choice without choosing asks again; now the backend refuses.
  backend->setReply("*", {FakeBackend::Mode::errnoText, "42", "账号不存在"});
  int signedOut = 0;
  EventSubscriptions subscriptions;
  // The handler refers to the counter, so the subscriptions are declared after it and destroyed
  // before it. Subscribing before the pop makes sure the event is not missed.
  subscriptions.on(EventNames::logout, this, "out", [&](const QVariant&) { ++signedOut; });
  app->navigator()->pop();
  // Asking again also waits a second on the fake clock.
  time.clock.advance(1000ms);
  ASSERT_TRUE(spinUntil([&] { return signedOut > 0; }));
  EXPECT_TRUE(toasts.contains("账号不存在"));
}

TEST_F(MobileLoginTest, AGivenUpSignInSignsOutQuietlyAndAFailedOneSaysSo) {
  struct Case {
    const char* code;
    QStringList toasts;
  };
  for (const Case& c : {Case{LoginChannel::cancelledCode, {}}, Case{"closed", {"登录失败,请重试"}}}) {
    SCOPED_TRACE(c.code);
    // This replaces the successful answer from SetUp. Cancelling ends without a toast, while
    // another error code shows the retry message.
    native->answerError(LoginChannel::channelName, "login", c.code);
    int signedOut = 0;
    EventSubscriptions subscriptions;
    subscriptions.on(EventNames::logout, this, "out", [&](const QVariant&) { ++signedOut; });
    startTabShell();
    time.clock.advance(1000ms);
    ASSERT_TRUE(spinUntil([&] { return signedOut > 0; }));
    EXPECT_EQ(toasts, c.toasts);
    EXPECT_FALSE(UserManager::instance().isLogin());
    // The next round builds its own app and compares the toasts exactly, so neither may carry
    // over.
    app.reset();
    toasts.clear();
  }
}

TEST_F(MobileLoginTest, PasswordChangeSignsOut) {
  signIn();
  native->answer(LoginChannel::channelName, "password", "changed");
  settle(UserManager::instance().resetPassword());
  // The sign-out may come after resetPassword has settled, so it is waited for.
  ASSERT_TRUE(spinUntil([] { return !UserManager::instance().isLogin(); }));
  EXPECT_EQ(toasts, QStringList({"密码修改成功，请重新登录"}));

  signIn();
  toasts.clear();
  // An empty answer means that the password was not changed: the user stays signed in and sees no
  // toast.
  native->answer(LoginChannel::channelName, "password", {});
  settle(UserManager::instance().resetPassword());
  EXPECT_TRUE(UserManager::instance().isLogin());
  EXPECT_TRUE(toasts.isEmpty());
}

TEST_F(MobileLoginTest, AFailedSignInEndsTheAttemptWithoutRetrying) {
  native.reset();  // no native login channel on this platform
  int signedOut = 0;
  EventSubscriptions subscriptions;
  subscriptions.on(EventNames::logout, this, "out", [&](const QVariant&) { ++signedOut; });
  startTabShell();
  // Five separate seconds, each with time for events to run, give a repeated attempt the chance to
  // show up as a second logout or toast.
  for (int second = 0; second < 5; ++second) {
    time.clock.advance(1000ms);
    spinUntil([] { return false; }, 20);
  }
  EXPECT_EQ(signedOut, 1);
  EXPECT_EQ(toasts, QStringList({"登录失败,请重试"}));

  auto* shell = qobject_cast<TabbarPage*>(app->navigator()->topPage());
  shell->selectTab(2);
  // Switching tabs and letting three more seconds pass must not start another attempt either, so
  // the count stays at one.
  time.clock.advance(3000ms);
  spinUntil([] { return false; }, 20);
  EXPECT_EQ(AppConfig::selectIndex, 2);
  EXPECT_EQ(signedOut, 1);
}
