// The whole desktop sign-in against the fake user centre and the fake
// backend: the form, the identity list, the student refusal, the identity
// choice, and the teacher home at the end.
#include "account/login/loading_barrier.h"
#include "account/login/login_manager.h"
#include "core/net/reply_bounds.h"
#include "core/services/link_opener.h"
#include "core/services/preferences.h"
#include "core/services/window_close_hook.h"
#include "account/signin/layout/login_page.h"
#include "account/signin/login_desktop_page.h"
#include "account/signin/login_page.h"
#include "account/signin/select_teacher_page.h"
#include "core/startup/pages.h"
#include "core/user/user_manager.h"
#include "user_centre_fixture.h"
#include "account/views/mouse_region_container.h"

#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTest>

using namespace kelvo;
using namespace kelvo::account;
using namespace kelvo::testing;

namespace {

// Builds an identity list from the first teacher and the first student of the fake backend's
// default data, which must hold at least one of each. Teachers get distinct ids and numbers: a
// count of 2 gives 601 with T9001 and 602 with T9002. The students are identical copies.
Json teachers(int count, int students = 0) {
  Json list = fakeBackendData("/User/getUserList");
  // Both templates are copied out before the lists are emptied below.
  Json teacher = list["teacher_list"][0];
  Json student = list["student_list"][0];
  list["teacher_list"] = Json::array();
  list["student_list"] = Json::array();
  for (int i = 0; i < count; ++i) {
    teacher["id"] = std::to_string(601 + i);
    teacher["teacher_number"] = "T900" + std::to_string(i + 1);
    list["teacher_list"].push_back(teacher);
  }
  for (int i = 0; i < students; ++i) list["student_list"].push_back(student);
  return list;
}

// Works on whatever page the navigator has on top, looked up anew on each call, so the helpers
// follow the app when one page replaces another.
class DesktopSignInTest : public UserCentreTest {
protected:
  // To be called only while the sign-in page is on top, since the form is reached through that
  // page.
  LoginDesktopPage& form() {
    auto* page = qobject_cast<account::LoginPage*>(root->navigator()->topPage());
    EXPECT_TRUE(page);
    return *page->layoutPage()->form();
  }
  void submit(const QString& phone = QStringLiteral("13800000000"), const QString& password = QStringLiteral("kelvo-demo")) {
    form().phoneField()->setText(phone);
    form().passwordField()->setText(password);
    QTest::mouseClick(form().loginButton(), Qt::LeftButton);
  }
  // Placeholder pages are known by their name, real ones by their object name; the teacher home
  // appears here as a placeholder.
  QString topName() const {
    auto* placeholder = qobject_cast<PlaceholderPage*>(root->navigator()->topPage());
    return placeholder ? placeholder->name() : root->navigator()->topPage()->objectName();
  }
};

}  // namespace

TEST_F(DesktopSignInTest, TwoTeacherIdentitiesAreChosenOnTheSelectionThenHome) {
  openWindow();
  EXPECT_TRUE(WindowCloseHook::hasHandler());
  submit();
  ASSERT_TRUE(spinUntil([&] { return qobject_cast<SelectTeacherPage*>(root->navigator()->topPage()); }));
  EXPECT_EQ(toasts, QStringList({"登录成功"}));
  EXPECT_FALSE(loadingShown());
  // The choice has taken the place of the sign-in page instead of being stacked on it.
  EXPECT_EQ(root->navigator()->depth(), 1);
  EXPECT_FALSE(UserManager::instance().isLogin());  // nothing stored before the choice

  auto* choice = qobject_cast<SelectTeacherPage*>(root->navigator()->topPage());
  ASSERT_EQ(choice->cards().size(), 2u);
  EXPECT_EQ(choice->columns(), 2);
  ASSERT_TRUE(backend->requests().size() >= 1);
  EXPECT_EQ(backend->requests().last().path, "/api/User/getUserList");
  EXPECT_EQ(backend->requests().last().field("nid"), "10001");

  // The second card, hence id 602 below. The tap is delivered in a later turn, so the home page
  // has to be waited for.
  QTest::mouseClick(choice->cards().at(1), Qt::LeftButton);
  ASSERT_TRUE(spinUntil([&] { return topName() == QLatin1String("TeacherCourseSelect"); }));
  // A page that replaces the first route keeps the name "/", as replaceWithoutTransition()
  // arranges.
  EXPECT_EQ(root->navigator()->routeNames(), QStringList({"/"}));
  const std::optional<UserInfo> user = UserManager::instance().userInfo();
  ASSERT_TRUE(user && user->selectUserEdu);
  EXPECT_EQ(user->selectUserEdu->id, "602");
  // The value contains +, / and =, which URL encoding would alter, so this also shows that it
  // arrives unchanged.
  EXPECT_EQ(user->userTarn.n, "n-cookie+1/=");
  EXPECT_TRUE(UserManager::instance().isLogin());
}

// The two students do not count towards a choice: with a single teacher identity the selection
// page is skipped.
TEST_F(DesktopSignInTest, OneTeacherIdentityAmongStudentsEntersHomeAtOnce) {
  backend->setData("/User/getUserList", teachers(1, 2));
  openWindow();
  submit();
  ASSERT_TRUE(spinUntil([&] { return topName() == QLatin1String("TeacherCourseSelect"); }));
  EXPECT_EQ(UserManager::instance().userInfo()->selectUserEdu->id, "601");
  EXPECT_EQ(toasts, QStringList({"登录成功"}));
  EXPECT_FALSE(loadingShown());
}

TEST_F(DesktopSignInTest, StudentsOnlyAreTurnedAwayAndNothingIsStored) {
  backend->setData("/User/getUserList", teachers(0, 2));
  openWindow();
  submit();
  ASSERT_TRUE(spinUntil([&] { return !toasts.isEmpty(); }));
  // The refusal is the only notice; no success is announced before it.
  EXPECT_EQ(toasts, QStringList({"pc端版本暂不支持学生登录，请通过移动端登录"}));
  EXPECT_TRUE(qobject_cast<account::LoginPage*>(root->navigator()->topPage()));
  // The account was accepted by the user centre, yet none of it may reach the stored preferences.
  EXPECT_FALSE(Preferences::instance().contains(UserStoreKeys::userTarn));
  EXPECT_FALSE(loadingShown());
  EXPECT_TRUE(form().isEnabled());
}

TEST_F(DesktopSignInTest, ABackendFailureIsShownAndTheFormCanTryAgain) {
  backend->setReply("/User/getUserList", {FakeBackend::Mode::errnoText, "42", "账号不存在"});
  openWindow();
  submit();
  ASSERT_TRUE(spinUntil([&] { return !toasts.isEmpty(); }));
  // The backend's own message is shown as it came; the reply further down that is not JSON has
  // none, so a general text stands in.
  EXPECT_EQ(toasts, QStringList({"账号不存在"}));
  EXPECT_FALSE(loadingShown());
  EXPECT_TRUE(form().isEnabled());

  backend->setReply("/User/getUserList", {FakeBackend::Mode::notJson});
  // Without clearing, the wait below would end at once on the first notice.
  toasts.clear();
  submit();
  ASSERT_TRUE(spinUntil([&] { return !toasts.isEmpty(); }));
  EXPECT_EQ(toasts, QStringList({"登录失败,请重试"}));
  EXPECT_FALSE(loadingShown());
}

// Runs the failures one after the other on the same form, so anything a case left behind, such as
// a disabled field, would break the next one.
TEST_F(DesktopSignInTest, ASignOutCodeOnTheIdentitiesLeavesTheFormUsable) {
  struct Case {
    FakeBackend::Mode mode;
    const char* code;
    const char* notice;
  };
  const Case cases[] = {
      {FakeBackend::Mode::errnoText, "500", "服务器错误"},
      {FakeBackend::Mode::errnoNumber, "700006", "登录凭证已过期，请重新登录"},
      {FakeBackend::Mode::errnoText, "1000001", "服务器错误"},
  };
  openWindow();
  // Real key events, unlike setText(), have no effect on a disabled field, so the typing itself
  // proves that the form takes input again. Select all and delete first clear the previous case's
  // text.
  const auto typeInto = [](QLineEdit* field, const QString& text) {
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_Delete);
    QTest::keyClicks(field, text);
  };
  for (const Case& c : cases) {
    backend->setReply("/User/getUserList", {c.mode, c.code});
    toasts.clear();
    typeInto(form().phoneField(), QStringLiteral("13800000000"));
    typeInto(form().passwordField(), QStringLiteral("kelvo-demo"));
    QTest::mouseClick(form().loginButton(), Qt::LeftButton);
    // The indicator goes up during the click itself, so this condition cannot hold before the
    // sign-in has started.
    ASSERT_TRUE(spinUntil([&] { return !loadingShown() && form().isEnabled(); })) << c.code;
    // The client's notice, once: the page, which has taken its failure by
    // now (its indicator is down), does not repeat it.
    EXPECT_EQ(toasts, QStringList({QString::fromUtf8(c.notice)})) << c.code;
    EXPECT_TRUE(qobject_cast<account::LoginPage*>(root->navigator()->topPage())) << c.code;
    EXPECT_FALSE(Preferences::instance().contains(UserStoreKeys::userTarn)) << c.code;
  }
  // The same form signs in once the backend answers.
  backend->setReply("/User/getUserList", {FakeBackend::Mode::normal});
  // The fields still hold what the last case typed, so a click is enough.
  QTest::mouseClick(form().loginButton(), Qt::LeftButton);
  ASSERT_TRUE(spinUntil([&] { return qobject_cast<SelectTeacherPage*>(root->navigator()->topPage()); }));
  EXPECT_FALSE(loadingShown());
}

TEST_F(DesktopSignInTest, UserCentreFailuresShowInTheErrorLineAndEnterDoesTheSame) {
  openWindow();
  QLineEdit& password = *form().passwordField();
  // 0x2022 is the bullet character, asked of the style because the line edit takes its mask from
  // there.
  EXPECT_EQ(password.style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, &password), 0x2022);
  form().phoneField()->setText(QStringLiteral("13800000000"));
  form().passwordField()->setText(QStringLiteral("wrong"));
  // Return in the password field takes the place of the click on the button.
  QTest::keyClick(form().passwordField(), Qt::Key_Return);
  ASSERT_TRUE(spinUntil([&] { return !form().errorText().isEmpty(); }));
  EXPECT_EQ(form().errorText(), "账号或密码错误");
  EXPECT_FALSE(loadingShown());
  EXPECT_TRUE(form().isEnabled());
}

TEST_F(DesktopSignInTest, WhileTheIndicatorIsUpTheFormTakesNoInput) {
  // The centre accepts the request but does not reply, which holds the form in its waiting state
  // until the clock is moved.
  centre->scriptSignIns({{FakeUserCentre::Mode::silent, 0, {}}});
  openWindow();
  submit();
  EXPECT_TRUE(loadingShown());
  EXPECT_FALSE(form().isEnabled());
  // A second click while the form is disabled must not send a second request.
  QTest::mouseClick(form().loginButton(), Qt::LeftButton);
  ASSERT_TRUE(spinUntil([&] { return centre->requests().size() == 1; }));
  // The condition is never true, so this merely lets the event loop run for a while, giving a
  // stray second request time to show up.
  spinUntil([] { return false; }, 100);
  EXPECT_EQ(centre->requests().size(), 1);
  // Moves the test clock to the reply deadline, so the timeout comes without a real wait.
  time.clock.advance(ReplyBounds::deadline);
  ASSERT_TRUE(spinUntil([&] { return form().isEnabled(); }));
  EXPECT_EQ(form().errorText(), "响应超时");
}

TEST_F(DesktopSignInTest, ThePhoneNumberComesBackAndTheCaptchaRowDoesNot) {
  centre->demandCaptcha();
  openWindow();
  EXPECT_TRUE(form().phoneField()->text().isEmpty());
  EXPECT_FALSE(form().captchaRowShown());
  EXPECT_EQ(form().height(), LoginDesktopPage::boxHeight);
  submit();
  // The row appears once the captcha has been fetched; only then is the code read below the one
  // that belongs to the image.
  ASSERT_TRUE(spinUntil([&] { return form().captchaRowShown(); }));
  EXPECT_EQ(form().height(), LoginDesktopPage::boxHeightWithCaptcha);
  EXPECT_EQ(form().errorText(), "请输入验证码");
  EXPECT_TRUE(form().captchaImage()->hasPicture());
  form().captchaField()->setText(centre->lastCaptchaCode());
  QTest::mouseClick(form().loginButton(), Qt::LeftButton);
  ASSERT_TRUE(spinUntil([&] { return qobject_cast<SelectTeacherPage*>(root->navigator()->topPage()); }));

  // Signed out again: a new sign-in page has the phone number and no captcha row.
  UserManager::instance().logout();
  root->navigator()->setRoot(Pages::make(PageId::LoginPage));
  // From here on form() finds the new page, so the number cannot be left over from the old field.
  EXPECT_EQ(form().phoneField()->text(), "13800000000");
  EXPECT_FALSE(form().captchaRowShown());
  // The login manager outlives the pages, so its image must be gone too, or a new page could show
  // an old captcha.
  EXPECT_TRUE(LoginManager::instance().captchaImage().isEmpty());
}

TEST_F(DesktopSignInTest, ASignInPageGoneMidwayLeavesNoIndicator) {
  openWindow();
  backend->setReply("/User/getUserList", {FakeBackend::Mode::silent});
  submit();
  // Waits until the identity request is out, so that the page is removed while the reply is still
  // pending.
  ASSERT_TRUE(spinUntil([&] { return !backend->requests().isEmpty(); }));
  EXPECT_TRUE(loadingShown());
  root->navigator()->setRoot(new QWidget);
  // Checked without running the event loop: the indicator has to go together with the page.
  EXPECT_FALSE(loadingShown());
}

TEST_F(DesktopSignInTest, CardsLayOutInARowUpToThreeThenInAGridOfFour) {
  openWindow();
  // Pairs of card count and expected columns, on both sides of the change from three to four.
  for (const auto& [count, columns] : std::vector<std::pair<int, int>>{{1, 1}, {3, 3}, {4, 4}, {5, 4}}) {
    UserInfo info;
    info.userEdus = UserList::fromJson(teachers(count)).teacherList;
    // Without a title the page starts no refresh, and an empty callback is allowed because
    // select() tests it before the call.
    SelectTeacherPage page(std::nullopt, info, {});
    EXPECT_EQ(int(page.cards().size()), count);
    EXPECT_EQ(page.columns(), columns);
    const int height = page.cards().front()->height();
    // From four cards on, the height follows from the width of 220 at 200 : 290, so 220 * 290 /
    // 200 = 319.
    EXPECT_EQ(height, count <= 3 ? SelectTeacherPage::rowHeight : 319) << count;
  }
}

TEST_F(DesktopSignInTest, ACardFollowsTheMouse) {
  int taps = 0;
  MouseRegionContainer card(220, new QWidget, {"normal.png", "hover.png", "selected.png"}, [&] { ++taps; });
  card.resize(220, 300);
  card.show();
  EXPECT_EQ(card.currentImage(), "normal.png");
  // Sent by hand, so the test does not depend on where the real pointer is.
  QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), QPointF(10, 10));
  QApplication::sendEvent(&card, &enter);
  EXPECT_EQ(card.currentImage(), "hover.png");
  QTest::mousePress(&card, Qt::LeftButton, {}, QPoint(10, 10));
  EXPECT_EQ(card.currentImage(), "selected.png");
  QTest::mouseRelease(&card, Qt::LeftButton, {}, QPoint(10, 10));
  // The tap is reported within the release itself; the card does not defer it, the selection page
  // does.
  EXPECT_EQ(taps, 1);
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(&card, &leave);
  EXPECT_EQ(card.currentImage(), "normal.png");
  // A press dragged off the card is no tap.
  QTest::mousePress(&card, Qt::LeftButton, {}, QPoint(10, 10));
  // x = 400 lies outside the card's width of 220.
  QTest::mouseRelease(&card, Qt::LeftButton, {}, QPoint(400, 10));
  EXPECT_EQ(taps, 1);
  // No leave event was sent this time: the release outside the card restores the normal image
  // itself.
  EXPECT_EQ(card.currentImage(), "normal.png");
}

TEST_F(DesktopSignInTest, ARegistrationLinkThatCannotOpenIsToldToTheUser) {
  openWindow();
  QList<QUrl> asked;
  // Records the address and reports failure, so no browser is started and the page has to tell the
  // user.
  setSystemOpener([&](const QUrl& url) {
    asked << url;
    return false;
  });
  QPushButton* registration = nullptr;
  // The button is found by its label, so a changed text needs a change here as well.
  for (QPushButton* button : form().findChildren<QPushButton*>()) {
    if (button->text() == QStringLiteral("立即注册")) registration = button;
  }
  ASSERT_TRUE(registration);
  QTest::mouseClick(registration, Qt::LeftButton);
  // Reset before the next assertion, which may end the test early: the opener refers to a local
  // list that would be gone by then.
  setSystemOpener({});
  ASSERT_EQ(asked.size(), 1);
  EXPECT_EQ(asked[0].path(), "/reg");
  EXPECT_EQ(toasts.back(), "无法打开链接");
}

TEST_F(DesktopSignInTest, ThePasswordShowsAsBullets) {
  openWindow();
  QTest::keyClicks(form().passwordField(), QStringLiteral("abc"));
  // The field keeps the real characters; only the displayed text is masked, with one bullet for
  // each.
  EXPECT_EQ(form().passwordField()->text(), "abc");
  EXPECT_EQ(form().passwordField()->displayText(), QString(3, QChar(0x2022)));
}
