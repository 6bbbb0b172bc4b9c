// The teacher home's shell: the first pane and its buttons, panes made anew,
// "刷新" for the pane on screen only, signing out, switching identity, the
// window's close and the back request.
#include "course_select/courses/select_course.h"
#include "course_select/home/goods_nav_bar.h"
#include "course_select/home/teacher_course_select.h"
#include "course_select/playback/course_play_back.h"
#include "course_select/timetable/course_time_table.h"
#include "course_select/common/elided_label.h"
#include "home_fixture.h"
#include "core/services/utils.h"
#include "core/services/window_close_hook.h"
#include "core/user/user_manager.h"
#include "core/views/info_dialog.h"

#include <QPushButton>
#include <QTest>
#include <QToolButton>

using namespace kelvo;
using namespace kelvo::course_select;
using namespace kelvo::course_select::testing;
using namespace std::chrono_literals;
using kelvo::testing::spinUntil;

namespace {

// Request counts on these two paths tell whether the timetable or the recorded lessons loaded,
// even after the pane that sent the request is gone.
const QString timetablePath = QStringLiteral("/CourseiSession/getCourseList");
const QString recordedPath = QStringLiteral("/CourseiSession/getCourseNvodList");

TEST_F(HomeTest, OpensOnTodaysTimetableWithThatButtonLit) {
  openWindow();
  ASSERT_TRUE(home());
  EXPECT_EQ(topName(), "TeacherCourseSelect");
  EXPECT_EQ(home()->selectedIndex(), 0);
  EXPECT_TRUE(qobject_cast<CourseTimeTable*>(home()->pane()));
  const QStringList expected = {"assets/images/timetable_selected.png", "assets/images/playback_normal.png",
                                "assets/images/course_normal.png"};
  // Exactly one button may be lit. The asset name shows which picture was chosen, and the pixmap
  // check shows that it could really be loaded.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(home()->paneButton(i)->property("iconAsset").toString(), expected[i]);
    EXPECT_EQ(home()->paneButton(i)->isChecked(), i == 0);
    EXPECT_FALSE(home()->paneButton(i)->icon().pixmap(24, 24).isNull()) << i;
  }
  EXPECT_EQ(home()->paneButton(1)->text(), "课程回放");
  // The window closes without a question.
  ASSERT_TRUE(WindowCloseHook::hasHandler());
  // The handler can answer at once through the return value or later through the callback. Here it
  // must answer yes at once, so the callback has to stay uncalled.
  bool askedLater = false;
  EXPECT_EQ(WindowCloseHook::ask([&](bool) { askedLater = true; }), std::optional<bool>(true));
  EXPECT_FALSE(askedLater);
  // A back request does nothing.
  QTest::keyClick(&nav(), Qt::Key_Escape);
  EXPECT_EQ(topName(), "TeacherCourseSelect");
}

TEST_F(HomeTest, PanesAreMadeAnewAndOnlyTheOneOnScreenRefreshes) {
  openWindow();
  ASSERT_TRUE(waitForRequests(timetablePath, 1));
  home()->paneButton(1)->click();
  EXPECT_TRUE(qobject_cast<CoursePlayBack*>(home()->pane()));
  ASSERT_TRUE(waitForRequests(recordedPath, 1));
  // Kept to compare addresses: a second click on the lit button must neither replace the pane nor
  // load it again, so the count below stays at 1.
  QWidget* shown = home()->pane();
  home()->paneButton(1)->click();  // the same pane stays
  EXPECT_EQ(home()->pane(), shown);
  EXPECT_EQ(requestsTo(recordedPath), 1);

  // Refreshing takes the recorded lessons from one request to two. Events are settled before the
  // timetable's count is read, so that a stray reload would have time to show.
  home()->navBar()->refreshButton()->click();
  ASSERT_TRUE(waitForRequests(recordedPath, 2));
  settleEvents();
  EXPECT_EQ(requestsTo(timetablePath), 1);  // the timetable is gone and does not reload

  // The old timetable was dropped with the switch, so coming back builds a new one whose first
  // load is request 2 on that path.
  home()->paneButton(0)->click();  // made anew: it loads again
  ASSERT_TRUE(waitForRequests(timetablePath, 2));
  home()->paneButton(2)->click();
  EXPECT_TRUE(qobject_cast<SelectCourse*>(home()->pane()));
  ASSERT_TRUE(waitForRequests(QStringLiteral("/Teacher/getCourseList"), 1));
  // The timetable's timer went with it.
  time.clock.advance(30s);
  // 30 s would cover three of the timetable's 10 s periods, so a timer that outlived its pane
  // would push the count past 2.
  settleEvents();
  EXPECT_EQ(requestsTo(timetablePath), 2);
}

TEST_F(HomeTest, SigningOutAsksFirstAndEndsOnTheLoginPage) {
  openWindow();
  home()->navBar()->logoutButton()->click();
  // The question is a page on the navigator, so it is found as the top page. Each click on the
  // button brings up a new one, which is why the cast is repeated after the cancel.
  auto* dialog = qobject_cast<InfoDialog*>(nav().topPage());
  ASSERT_TRUE(dialog);
  dialog->cancelButton()->click();
  EXPECT_EQ(topName(), "TeacherCourseSelect");
  EXPECT_TRUE(UserManager::instance().isLogin());

  home()->navBar()->logoutButton()->click();
  dialog = qobject_cast<InfoDialog*>(nav().topPage());
  ASSERT_TRUE(dialog);
  dialog->confirmButton()->click();
  // Signing out finishes later than the click, hence the wait. Depth 1 with the single route "/"
  // shows that the login page replaced the home instead of covering it.
  ASSERT_TRUE(spinUntil([&] { return topName() == "LoginPage"; }));
  EXPECT_EQ(nav().depth(), 1);
  EXPECT_EQ(nav().routeNames(), QStringList({"/"}));
  EXPECT_FALSE(UserManager::instance().isLogin());
}

TEST_F(HomeTest, SwitchingUserOpensTheTeacherSelectionOrNothing) {
  openWindow();
  home()->navBar()->switchUserButton()->click();
  // The selection also takes the home's place, as depth 1 shows, so the next step has to open the
  // window again.
  ASSERT_TRUE(spinUntil([&] { return topName() == "select_teacher"; }));
  EXPECT_EQ(nav().depth(), 1);

  // An account without teacher identities any more: a notice and the login page.
  openWindow();
  ASSERT_TRUE(home());
  // Both lists are present but empty, so this is a good answer with nobody to choose, unlike the
  // failing request further down.
  backend->setData(QStringLiteral("/User/getUserList"),
                   kelvo::testing::Json{{"student_list", kelvo::testing::Json::array()},
                                        {"teacher_list", kelvo::testing::Json::array()}});
  home()->navBar()->switchUserButton()->click();
  ASSERT_TRUE(spinUntil([&] { return topName() == "LoginPage"; }));

  // A failing backend leaves the home as it is.
  signIn();
  openWindow();
  // The sign-in above is needed because the step before ended on the login page.
  backend->setReply(QStringLiteral("/User/getUserList"), kelvo::testing::FakeBackend::Reply(
                                                            kelvo::testing::FakeBackend::Mode::httpStatus, "502"));
  home()->navBar()->switchUserButton()->click();
  // The two switches before this one sent one request each, so the failing one is the third.
  // Settling then lets its reply be handled before the page is checked.
  ASSERT_TRUE(waitForRequests(QStringLiteral("/User/getUserList"), 3));
  settleEvents();
  EXPECT_EQ(topName(), "TeacherCourseSelect");
}

TEST_F(HomeTest, TheBarShowsTheIdentityCutToItsBoxWithTheWholeNameOnHover) {
  // A copy is changed and stored back before the window opens, so the bar is built with the long
  // name.
  UserInfo user = *UserManager::instance().userInfo();
  user.selectUserEdu->name = QStringLiteral("王老师的名字非常非常长");
  UserManager::instance().storeUserInfo(user);
  openWindow();
  ElidedLabel* name = home()->navBar()->nameLabel();
  EXPECT_EQ(name->width(), GoodsNavBar::nameWidth);
  // The cut name ends in an ellipsis, U+2026. With that one character chopped off, the rest must
  // be an unchanged beginning of the full name.
  EXPECT_TRUE(name->shownText().endsWith(QChar(0x2026)));
  EXPECT_TRUE(QStringLiteral("王老师的名字非常非常长").startsWith(name->shownText().chopped(1)));
  EXPECT_EQ(name->toolTip(), "王老师的名字非常非常长");
  // The default avatar is the same one for the identity all run long.
  EXPECT_EQ(Utils::instance().getAvatar(*user.selectUserEdu->name),
            Utils::instance().getAvatar(*user.selectUserEdu->name));
}

}  // namespace
