// The personal pages of the mobile layout against the fake backend: the me
// tab, the person info with its sign-out, the identity switch, the about page.
#include "account/about/about_page.h"
#include "account/about/title_arrow_cell.h"
#include "account/me/icon_title_arrow_cell.h"
#include "account/me/mine_page.h"
#include "account/me/person_info_page.h"
#include "account/me/select_user_cell.h"
#include "account/me/select_user_page.h"
#include "recording_native_side.h"
#include "core/services/app_config.h"
#include "core/services/platform.h"
#include "core/services/preferences.h"
#include "core/user/login_channel.h"
#include "core/user/user_manager.h"
#include "user_centre_fixture.h"
#include "core/views/info_dialog.h"
#include "core/views/navigator.h"
#include "core/views/overlay_layer.h"
#include "core/views/toast.h"
#include "core/views/tabbar_page.h"
#include "core/views/web_view_page.h"

#include <QPushButton>
#include <QTest>

using namespace kelvo;
using namespace kelvo::account;
using namespace kelvo::testing;
using namespace std::chrono_literals;

namespace {

// Walks through the personal pages by taps and clicks and checks the page on top, the toasts and
// the user that is kept. Tests run either in the whole application, through openWindow(), or in a
// bare navigator with the me tab as its root, through openMinePage(). top() looks at the bare
// navigator if there is one and at the application's otherwise. No user is signed in until a test
// calls signIn() or goes through the sign-in itself.
class MePagesTest : public UserCentreTest {
protected:
  void SetUp() override {
    UserCentreTest::SetUp();
    Platform::setOverride(PlatformKind::android);
    AppConfig::isShowIntroPage = false;
  }
  void TearDown() override {
    // The pages go before the base class cleans up. The tab index is static and outlives the test,
    // so it is put back by hand.
    navigator.reset();
    AppConfig::selectIndex = 0;
    UserCentreTest::TearDown();
  }
  // The me tab alone under a navigator with the application's routes.
  MinePage& openMinePage() {
    navigator = std::make_unique<Navigator>();
    navigator->setRouteGenerator(&MyApp::generateRoute);
    navigator->resize(390, 844);
    auto* page = new MinePage;
    navigator->setRoot(page);
    navigator->show();
    return *page;
  }
  // Yields null when the page on top has another type, so asserting the result also checks which
  // page is shown.
  template<class Page>
  Page* top() const {
    return qobject_cast<Page*>((navigator ? navigator.get() : root->navigator())->topPage());
  }

  std::unique_ptr<Navigator> navigator;
};

}  // namespace

TEST_F(MePagesTest, SignOutFromTheMePages) {
  signIn();
  MyApp& app = openWindow();
  auto* shell = qobject_cast<TabbarPage*>(app.navigator()->topPage());
  ASSERT_TRUE(shell);
  // This pointer is used again after the sign-out, which relies on the same shell staying beneath
  // the pages pushed over it.
  auto* mine = qobject_cast<MinePage*>(shell->tabPage(2));
  ASSERT_TRUE(mine);
  // The line is the name, three spaces and the student number. With no number the spaces remain,
  // and with no user they are all that is left.
  EXPECT_EQ(mine->nameLine(), "王老师   ");  // a teacher has no student number
  EXPECT_EQ(mine->schoolBadge(), "实验小学");
  EXPECT_FALSE(mine->schoolBadgeIcon().isNull());  // the school icon stands before the name

  mine->tapHeader();
  auto* info = top<PersonInfoPage>();
  ASSERT_TRUE(info);
  ASSERT_TRUE(spinUntil([&] { return !backend->requests().isEmpty(); }));  // the identities are refreshed
  EXPECT_EQ(backend->requests().last().path, "/api/User/checkUser");
  // A row without a value stays in the list as an empty string, so positions do not shift.
  EXPECT_EQ(info->rowValues(), QStringList({"王老师", "", "13800000000", ""}));

  // "取消" keeps the user.
  QTest::mouseClick(info->signOutButton(), Qt::LeftButton);
  // The dialog is itself a page of the navigator, so top() finds it, and cancelling uncovers the
  // same info page.
  auto* dialog = top<InfoDialog>();
  ASSERT_TRUE(dialog);
  QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
  EXPECT_EQ(top<PersonInfoPage>(), info);
  EXPECT_TRUE(UserManager::instance().isLogin());

  QTest::mouseClick(info->signOutButton(), Qt::LeftButton);
  ASSERT_TRUE(top<InfoDialog>());
  QTest::mouseClick(top<InfoDialog>()->confirmButton(), Qt::LeftButton);
  // Sign-out finishes in the event loop, so the user's removal and the return to the root are each
  // waited for.
  ASSERT_TRUE(spinUntil([&] { return !UserManager::instance().isLogin(); }));
  ASSERT_TRUE(spinUntil([&] { return app.navigator()->depth() == 1; }));
  EXPECT_TRUE(qobject_cast<TabbarPage*>(app.navigator()->topPage()));
  EXPECT_EQ(mine->nameLine(), "   ");
  EXPECT_EQ(mine->schoolBadge(), "");
  // The stored record has to go as well as the user in memory.
  EXPECT_FALSE(Preferences::instance().contains(UserStoreKeys::userTarn));
}

TEST_F(MePagesTest, ToastsAtTheTopLeaveTheHeadersNameInView) {
  signIn();
  QWidget phone;
  phone.resize(390, 844);
  auto* shown = new Navigator(&phone);
  shown->setGeometry(phone.rect());
  auto* mine = new MinePage;
  shown->setRoot(mine);
  // Created after the navigator, the layer lies above it. Both fill the phone from its origin, so
  // the toast's geometry can be compared with positions mapped to the phone.
  auto* layer = new OverlayLayer(&phone);
  layer->setGeometry(phone.rect());
  phone.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&phone));
  ASSERT_EQ(mine->nameLine(), "王老师   ");
  Toast::show(QStringLiteral("登录成功"));
  const QRect toast = layer->toastGeometry();
  ASSERT_TRUE(toast.isValid());
  EXPECT_LT(toast.top(), 100);  // at the top of the screen
  const QRect name(mine->nameLabel()->mapTo(&phone, QPoint(0, 0)), mine->nameLabel()->size());
  EXPECT_FALSE(toast.intersects(name));
  Toast::showSuccess(QStringLiteral("提交成功，感谢您的反馈"));  // with its mark: in the middle
  // Half of the height of 844 is 422. QRect::center() rounds, hence the tolerance of 1.
  EXPECT_NEAR(layer->toastGeometry().center().y(), 422, 1);
  EXPECT_FALSE(layer->toastGeometry().intersects(name));
}

TEST_F(MePagesTest, TheIdentitySwitchStoresTheTappedIdentity) {
  signIn();
  MinePage& mine = openMinePage();
  mine.tapHeader();
  ASSERT_TRUE(top<PersonInfoPage>());
  QTest::mouseClick(top<PersonInfoPage>()->switchButton(), Qt::LeftButton);
  auto* choice = top<SelectUserPage>();
  ASSERT_TRUE(choice);
  EXPECT_EQ(choice->title(), "切换账户登录");
  // The cells appear only after the identities have loaded.
  ASSERT_TRUE(spinUntil([&] { return choice->cells().size() == 3; }));
  std::vector<bool> current;
  for (SelectUserCell* cell : choice->cells()) current.push_back(cell->isCurrent());
  EXPECT_EQ(current, std::vector<bool>({false, true, false}));

  // Taps the third identity, since the second is already the current one.
  choice->cells().at(2)->tap();
  ASSERT_TRUE(spinUntil([&] { return !toasts.isEmpty(); }));
  EXPECT_EQ(toasts, QStringList({"切换账户成功"}));
  EXPECT_EQ(navigator->depth(), 1);
  // The school's name is the same for the former identity, so the id is what proves the switch.
  EXPECT_EQ(UserManager::instance().userInfo()->selectUserEdu->id, "602");
  EXPECT_EQ(mine.schoolBadge(), "实验小学");
}

TEST_F(MePagesTest, SignedOutTheHeaderSignsInThroughTheNativeChannel) {
  RecordingNativeSide native;
  native.serve(LoginChannel::channelName);
  // The answer has to be in place before the tap that asks for it.
  native.answer(LoginChannel::channelName, "login", toolkit::EncodableMap{{"nid", "10001"}, {"n", "n"}, {"t", "t"}});
  MinePage& mine = openMinePage();
  EXPECT_EQ(mine.nameLine(), "   ");
  mine.tapHeader();
  time.clock.advance(1s);
  ASSERT_TRUE(spinUntil([&] { return top<SelectUserPage>(); }));
  auto* choice = top<SelectUserPage>();
  // The same page serves sign-in and identity switch; its title tells which of the two it is.
  EXPECT_EQ(choice->title(), "选择登录账户");
  ASSERT_EQ(choice->cells().size(), 3u);
  choice->cells().at(0)->tap();
  ASSERT_TRUE(spinUntil([&] { return !toasts.isEmpty(); }));
  EXPECT_EQ(toasts, QStringList({"登录成功"}));
  EXPECT_EQ(mine.nameLine(), "李同学   S2023001");
}

TEST_F(MePagesTest, RowsActByTheirKind) {
  MinePage& mine = openMinePage();
  ASSERT_EQ(mine.rows().size(), 4u);
  auto* password = qobject_cast<IconTitleArrowCell*>(mine.rowWidget(0));
  ASSERT_TRUE(password);
  password->tap();
  EXPECT_EQ(toasts, QStringList({"用户未登录！"}));

  // A cell whose model ends in 4 must ignore the tap: no page is pushed, and the next wait counts
  // on no extra toast.
  IconTitleArrowCell nothing(LocalModel{QStringLiteral("x"), {}, {}, {}, {}, 4});
  nothing.tap();
  EXPECT_EQ(navigator->depth(), 1);

  qobject_cast<IconTitleArrowCell*>(mine.rowWidget(1))->tap();
  // Toasts add up here: the first came from the password row, so this one is the second.
  ASSERT_TRUE(spinUntil([&] { return toasts.size() == 2; }));
  EXPECT_EQ(toasts.last(), "缓存清理完成！");

  qobject_cast<IconTitleArrowCell*>(mine.rowWidget(3))->tap();
  auto* about = top<AboutPage>();
  ASSERT_TRUE(about);
  EXPECT_EQ(about->versionText(), "1.7.0");
  ASSERT_EQ(about->cells().size(), 4u);
  // The about page was opened as on Android. Changing the platform now requires the row to look at
  // it when tapped.
  Platform::setOverride(PlatformKind::linux);
  settle(about->cells().at(0)->tap());  // the update row does nothing on a desktop
  EXPECT_EQ(top<AboutPage>(), about);
  settle(about->cells().at(2)->tap());
  ASSERT_TRUE(top<WebViewPage>());
  EXPECT_EQ(top<WebViewPage>()->address(), "https://www.kelvo.app/secret.html");
}
