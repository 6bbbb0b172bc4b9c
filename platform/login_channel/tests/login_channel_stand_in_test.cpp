// The mobile layout's sign-in through "login_channel" and our native side of
// it: the application's user store asks, the sign-in window is typed into and
// clicked, and the account comes from the fake user centre over HTTPS.
#include "login_channel_plugin.h"
#include "login_channel_stand_in/login_channel_stand_in_registration.h"
#include "password_notice.h"
#include "sign_in_dialog.h"
#include "user_centre_fixture.h"
#include "core/services/app_channels.h"
#include "core/services/platform.h"
#include "core/user/user_manager.h"
#include "toolkit_qt/host.h"
#include "toolkit_qt/method_channel.h"
#include "toolkit_qt/platform_exception.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gmock/gmock.h>

using namespace kelvo;
using namespace kelvo::testing;
using namespace login_channel_stand_in;
using namespace std::chrono_literals;
using ::testing::HasSubstr;

namespace {

// Takes the first visible top-level widget of the wanted type, or null when there is none. The
// visibility check matters because a closed dialog stays in Qt's list until it is deleted.
template<class Window>
Window* shownWindow() {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (auto* window = qobject_cast<Window*>(widget); window && window->isVisible()) return window;
  }
  return nullptr;
}

// Adds each match as 0 or 1, so a second window of the same type, which shownWindow would hide by
// stopping at the first, shows up in the count.
template<class Window>
int shownWindows() {
  int count = 0;
  for (QWidget* widget : QApplication::topLevelWidgets()) count += qobject_cast<Window*>(widget) && widget->isVisible();
  return count;
}

class LoginChannelStandInTest : public UserCentreTest {
protected:
  // The plugin is registered before the messenger is handed to AppChannels, so the channel has its
  // handler by the time the user store can call it. The host wraps the QApplication that is
  // already running, hence the cast.
  void SetUp() override {
    UserCentreTest::SetUp();
    host = std::make_unique<toolkit::app::Host>(*qobject_cast<QApplication*>(QCoreApplication::instance()));
    host->registerPlugin(LoginChannelStandInRegisterWithRegistrar);
    AppChannels::setMessenger(&host->messenger());
    Platform::setOverride(PlatformKind::android);
  }
  // AppChannels holds a plain pointer into the host, so it is cleared before the host goes. The
  // predicate of the wait is never true, so the wait runs to its limit and gives leftover events
  // time before the base fixture is taken down.
  void TearDown() override {
    AppChannels::setMessenger(nullptr);
    host.reset();
    spinUntil([] { return false; }, 20);
    UserCentreTest::TearDown();
  }

  // The user store's mobile sign-in, which asks the channel one second later.
  QFuture<UserInfo> startSignIn() {
    // The request is made first and the test's clock moved afterwards, so the one-second delay is
    // already pending when the time passes.
    QFuture<UserInfo> signIn = UserManager::instance().login();
    time.clock.advance(1000ms);
    return signIn;
  }
  SignInDialog* waitForSignInWindow() {
    SignInDialog* dialog = nullptr;
    // The predicate stores what it finds, so the pointer from the last poll is still there after
    // the wait. On a timeout the result is null, which is why callers assert it before use.
    EXPECT_TRUE(spinUntil([&] { return (dialog = shownWindow<SignInDialog>()) != nullptr; }));
    return dialog;
  }
  // Works like a user at the keyboard: the click gives focus, then Ctrl+A and Backspace clear the
  // old content. Without the clearing, new text would be added to a phone number that was
  // pre-filled or to an earlier password.
  static void type(QLineEdit* field, const QString& text) {
    QTest::mouseClick(field, Qt::LeftButton);
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, text);
  }
  static void fill(SignInDialog* dialog, const QString& phone, const QString& password) {
    type(dialog->phoneField(), phone);
    type(dialog->passwordField(), password);
  }
  // Clicks "登录" and waits until the attempt is over.
  static void submit(SignInDialog* dialog) {
    // A successful attempt can delete the dialog during the wait. The QPointer then turns null,
    // and testing it first keeps the later conditions from touching a deleted object.
    QPointer<SignInDialog> window(dialog);
    QTest::mouseClick(dialog->signInButton(), Qt::LeftButton);
    // An attempt is over when the dialog is gone, hidden or no longer busy. One stopped by the
    // form's own checks ends the wait at once if the dialog did not become busy.
    EXPECT_TRUE(spinUntil([&] { return !window || !window->isVisible() || !window->isBusy(); }));
  }
  int signInRequests() const {
    int count = 0;
    // Counts by method name, so requests for a captcha or for the account's identities do not
    // change the number.
    for (const auto& request : centre->requests()) count += request.method == QLatin1String("UserIntf.login");
    return count;
  }

  // Owns the messenger that AppChannels points to. A test may reset it early; the reset in
  // TearDown then does nothing.
  std::unique_ptr<toolkit::app::Host> host;
};

}  // namespace

TEST_F(LoginChannelStandInTest, TheDemoAccountSignsInThroughTheWindow) {
  QFuture<UserInfo> signIn = startSignIn();
  SignInDialog* dialog = waitForSignInWindow();
  ASSERT_TRUE(dialog);
  EXPECT_TRUE(dialog->phoneField()->text().isEmpty());
  EXPECT_FALSE(dialog->isCaptchaShown());
  EXPECT_FALSE(dialog->errorLine()->isVisible());
  fill(dialog, QStringLiteral("13800000000"), QStringLiteral("kelvo-demo"));
  QTest::keyClick(dialog->passwordField(), Qt::Key_Return);  // the window's default button

  const Outcome<UserInfo> outcome = settle(signIn);
  ASSERT_TRUE(outcome.value) << outcome.otherError.value_or("");
  const UserTarn& account = outcome.value->userTarn;
  EXPECT_EQ(account.nid, "10001");
  EXPECT_EQ(account.n, "n-cookie+1/=");
  EXPECT_EQ(account.t, "t-cookie&2");
  EXPECT_EQ(account.mobile, "13800000000");
  EXPECT_EQ(outcome.value->userEdus.size(), 3u);  // the backend listed the account's identities
  ASSERT_EQ(signInRequests(), 1);
  EXPECT_TRUE(centre->requests().last().signatureValid);
  // Looks the window up by type again instead of using the dialog pointer, which may be dangling
  // once the sign-in has settled.
  EXPECT_TRUE(spinUntil([] { return shownWindow<SignInDialog>() == nullptr; }));
}

// Walks one window through four attempts. The empty form sends nothing, the wrong password is
// request 1, the scripted 502 is request 2 and the retry is request 3, which gives the final
// count.
TEST_F(LoginChannelStandInTest, RefusalsKeepTheWindowOpenWithTheReason) {
  QFuture<UserInfo> signIn = startSignIn();
  SignInDialog* dialog = waitForSignInWindow();
  ASSERT_TRUE(dialog);

  // The form's own checks stop an attempt before anything is sent.
  submit(dialog);
  EXPECT_EQ(dialog->errorLine()->text(), "请输入手机号码");
  EXPECT_TRUE(dialog->errorLine()->isVisible());
  EXPECT_EQ(centre->requests().size(), 0);

  fill(dialog, QStringLiteral("13800000000"), QStringLiteral("wrong-password"));
  submit(dialog);
  EXPECT_EQ(dialog->errorLine()->text(), "账号或密码错误");
  EXPECT_EQ(signInRequests(), 1);
  // A refusal stays inside the window: the caller's future remains open until the user succeeds or
  // gives up.
  EXPECT_FALSE(signIn.isFinished());
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_TRUE(dialog->signInButton()->isEnabled());

  // The script holds a single answer, so the next sign-in gets the 502 and the one after it is
  // handled normally.
  centre->scriptSignIns({{FakeUserCentre::Mode::httpStatus, 502, {}}});
  type(dialog->passwordField(), QStringLiteral("kelvo-demo"));
  submit(dialog);
  EXPECT_EQ(dialog->errorLine()->text(), "登录失败,请重试");
  EXPECT_FALSE(signIn.isFinished());

  // Nothing is typed before this click, so it also shows that the phone number and password
  // survive a failed attempt.
  submit(dialog);
  const Outcome<UserInfo> outcome = settle(signIn);
  ASSERT_TRUE(outcome.value);
  EXPECT_EQ(outcome.value->userTarn.nid, "10001");
  EXPECT_EQ(signInRequests(), 3);
}

TEST_F(LoginChannelStandInTest, ACaptchaIsAskedForAnsweredAndRenewed) {
  centre->demandCaptcha(5010, QStringLiteral("请输入图形验证码"));
  QFuture<UserInfo> signIn = startSignIn();
  SignInDialog* dialog = waitForSignInWindow();
  ASSERT_TRUE(dialog);
  fill(dialog, QStringLiteral("13800000000"), QStringLiteral("kelvo-demo"));
  submit(dialog);
  // The line carries the window's own prompt, not the text that the user centre was told to send
  // with code 5010.
  EXPECT_EQ(dialog->errorLine()->text(), "请输入验证码");
  ASSERT_TRUE(dialog->isCaptchaShown());
  EXPECT_TRUE(dialog->captchaField()->isVisible());
  EXPECT_FALSE(dialog->captchaPicture()->icon().isNull());

  // A click on the picture brings another one.
  const QString firstToken = centre->lastCaptchaToken();
  // The cache key stands for the icon's contents, so a changed key tells that a new picture has
  // arrived without comparing pixels.
  const qint64 firstPicture = dialog->captchaPicture()->icon().cacheKey();
  QTest::mouseClick(dialog->captchaPicture(), Qt::LeftButton);
  ASSERT_TRUE(spinUntil([&] { return dialog->captchaPicture()->icon().cacheKey() != firstPicture; }));
  EXPECT_NE(centre->lastCaptchaToken(), firstToken);

  const QString answeredToken = centre->lastCaptchaToken();
  const QString code = centre->lastCaptchaCode();
  // Makes an answer that is sure to be wrong: a real code of 4821 gets 0000, and a real code of
  // 0000 gets 1111.
  type(dialog->captchaField(), code == QLatin1String("0000") ? QStringLiteral("1111") : QStringLiteral("0000"));
  submit(dialog);
  EXPECT_EQ(dialog->errorLine()->text(), "验证码错误");
  EXPECT_FALSE(centre->lastCaptchaToken().isEmpty());  // a wrong answer brings a new captcha
  EXPECT_NE(centre->lastCaptchaToken(), answeredToken);
  EXPECT_TRUE(dialog->captchaField()->text().isEmpty());
  EXPECT_FALSE(signIn.isFinished());

  // The code is read again here because the wrong answer renewed the captcha; the value saved
  // above belongs to the old picture.
  type(dialog->captchaField(), centre->lastCaptchaCode());
  submit(dialog);
  const Outcome<UserInfo> outcome = settle(signIn);
  ASSERT_TRUE(outcome.value);
  EXPECT_EQ(outcome.value->userTarn.n, "n-cookie+1/=");
}

TEST_F(LoginChannelStandInTest, GivingUpFailsTheSignInWithoutAskingTheUserCentre) {
  // Both ways of giving up must end alike, so the same steps run once with the cancel button and
  // once with Escape.
  for (const bool byKey : {false, true}) {
    SCOPED_TRACE(byKey ? "Escape" : "取消");
    QFuture<UserInfo> signIn = startSignIn();
    SignInDialog* dialog = waitForSignInWindow();
    ASSERT_TRUE(dialog);
    type(dialog->phoneField(), QStringLiteral("13800000000"));
    if (byKey) {
      QTest::keyClick(dialog, Qt::Key_Escape);
    } else {
      QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
    }
    const Outcome<UserInfo> outcome = settle(signIn);
    EXPECT_FALSE(outcome.value);
    EXPECT_THAT(outcome.otherError.value_or(""), HasSubstr(LoginChannelPlugin::cancelledCode));
    EXPECT_FALSE(UserManager::instance().userInfo());
    // The old window has to be gone before the next round, or waitForSignInWindow could return it
    // instead of the new one.
    EXPECT_TRUE(spinUntil([] { return shownWindow<SignInDialog>() == nullptr; }));
  }
  EXPECT_TRUE(centre->requests().isEmpty());
}

TEST_F(LoginChannelStandInTest, SignedOutTheUserSignsInAgainWithThePhoneFilledIn) {
  QFuture<UserInfo> first = startSignIn();
  SignInDialog* dialog = waitForSignInWindow();
  ASSERT_TRUE(dialog);
  fill(dialog, QStringLiteral("13800000000"), QStringLiteral("kelvo-demo"));
  submit(dialog);
  Outcome<UserInfo> outcome = settle(first);
  ASSERT_TRUE(outcome.value);
  UserInfo user = *outcome.value;
  // A fresh sign-in has no identity selected, so the test picks the last one before storing the
  // user; after that isLogin is true.
  user.selectUserEdu = user.userEdus.back();
  UserManager::instance().storeUserInfo(user);
  ASSERT_TRUE(UserManager::instance().isLogin());

  settle(UserManager::instance().logout());
  ASSERT_FALSE(UserManager::instance().isLogin());

  QFuture<UserInfo> again = startSignIn();
  dialog = waitForSignInWindow();
  ASSERT_TRUE(dialog);
  // Signing out keeps the phone number for the next window but not the password, which has to be
  // typed again.
  EXPECT_EQ(dialog->phoneField()->text(), "13800000000");
  EXPECT_TRUE(dialog->passwordField()->text().isEmpty());
  type(dialog->passwordField(), QStringLiteral("kelvo-demo"));
  submit(dialog);
  outcome = settle(again);
  ASSERT_TRUE(outcome.value);
  EXPECT_EQ(outcome.value->userTarn.nid, "10001");
  // The identity chosen before signing out must not leak into the new sign-in.
  EXPECT_FALSE(outcome.value->selectUserEdu);
  EXPECT_EQ(signInRequests(), 2);
}

TEST_F(LoginChannelStandInTest, CallersWhileTheWindowIsOpenShareItsOutcome) {
  QFuture<UserInfo> first = UserManager::instance().login();
  // Both calls are made before the clock moves, so they are pending together when the channel is
  // asked.
  QFuture<UserInfo> second = UserManager::instance().login();
  time.clock.advance(1000ms);
  SignInDialog* dialog = waitForSignInWindow();
  ASSERT_TRUE(dialog);
  // Lets events run for a while so that a second window, if one were coming, would be open before
  // the count.
  spinUntil([] { return false; }, 50);
  EXPECT_EQ(shownWindows<SignInDialog>(), 1);
  fill(dialog, QStringLiteral("13800000000"), QStringLiteral("kelvo-demo"));
  submit(dialog);
  EXPECT_TRUE(settle(first).value);
  EXPECT_TRUE(settle(second).value);
  EXPECT_EQ(signInRequests(), 1);
}

TEST_F(LoginChannelStandInTest, AWindowStillOpenWhenTheHostEndsGoesWithIt) {
  QFuture<UserInfo> signIn = startSignIn();
  // Deleting the host must delete the dialog too. The QPointer turns null when that happens, where
  // a plain pointer would go on looking valid.
  QPointer<SignInDialog> dialog = waitForSignInWindow();
  ASSERT_TRUE(dialog);
  type(dialog->phoneField(), QStringLiteral("13800000000"));
  AppChannels::setMessenger(nullptr);
  host.reset();
  EXPECT_FALSE(dialog);
  EXPECT_EQ(shownWindows<SignInDialog>(), 0);
  // Gives any request still queued by the closed window time to reach the user centre before the
  // list is checked.
  spinUntil([] { return false; }, 50);
  EXPECT_TRUE(centre->requests().isEmpty());
}

TEST_F(LoginChannelStandInTest, ThePasswordIsChangedOnTheWebPageAndTheUserStaysSignedIn) {
  signIn();
  ASSERT_TRUE(UserManager::instance().isLogin());
  QFuture<void> change = UserManager::instance().resetPassword();
  PasswordNotice* notice = nullptr;
  ASSERT_TRUE(spinUntil([&] { return (notice = shownWindow<PasswordNotice>()) != nullptr; }));
  QTest::mouseClick(notice->closeButton(), Qt::LeftButton);
  const Outcome<void> outcome = settle(change);
  EXPECT_TRUE(outcome.value);
  // A sign-out or toast could follow the closed notice a little later, so events run before the
  // checks that neither happened.
  spinUntil([] { return false; }, 50);
  EXPECT_TRUE(UserManager::instance().isLogin());
  EXPECT_FALSE(toasts.contains(QStringLiteral("密码修改成功，请重新登录")));
  EXPECT_EQ(shownWindow<PasswordNotice>(), nullptr);

  // Methods the channel does not know are answered as such.
  const toolkit::app::MethodChannel channel(AppChannels::messenger(), QStringLiteral("login_channel"));
  QFuture<toolkit::EncodableValue> unknown = channel.invokeMethod(QStringLiteral("update"));
  ASSERT_TRUE(waitFor(unknown));
  // The error is kept in the future and thrown again by result(), so the call must have finished
  // before this line.
  EXPECT_THROW(unknown.result(), toolkit::app::MissingPluginException);
}
