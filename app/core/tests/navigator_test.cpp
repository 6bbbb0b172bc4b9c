// Routes of the root view: named and generated routes, dialogs, veto, pop until.
#include "qt_test_env.h"
#include "core/services/app_config.h"
#include "core/startup/my_app.h"
#include "core/startup/pages.h"
#include "core/user/user_manager.h"
#include "core/views/navigator.h"
#include "core/views/web_view_page.h"

#include <QLabel>
#include <gtest/gtest.h>

using namespace kelvo;
using namespace kelvo::testing;

namespace {

// Drives the root navigator of a real app window through pushes, pops, dialogs and a layer kept
// between pages and dialogs. Each test starts from a reset app with no user carried over, so the
// login page is the root. Tests then read the stack through its depth, route names and top page,
// and check widget visibility, geometry and child order. The window must be shown at its set size,
// because the visibility and position checks depend on it.
class NavigatorTest : public ::testing::Test {
protected:
  void SetUp() override {
    resetAppState();
    UserManager::instance().resetForTesting();
    app = std::make_unique<MyApp>();
    app->resize(960, 640);
    app->show();
  }
  Navigator& nav() { return *app->navigator(); }
  std::unique_ptr<MyApp> app;
};

// A page of another type gives an empty name, so a wrong page fails the comparison instead of
// crashing the test.
QString nameOf(QWidget* page) {
  auto* placeholder = qobject_cast<PlaceholderPage*>(page);
  return placeholder ? placeholder->name() : QString();
}

}  // namespace

TEST_F(NavigatorTest, RouteTableAndGenerator) {
  EXPECT_EQ(nameOf(nav().topPage()), "LoginPage");
  EXPECT_EQ(nav().routeNames(), QStringList({"/"}));
  struct Case { const char* route; QVariant argument; const char* page; };
  const Case cases[] = {{"person_info_page", {}, "person_info_page"}, {"mine_page", {}, "mine_page"},
                        {"select_user", QStringLiteral("选择登录账户"), "select_user"}, {"about", {}, "about"},
                        {"report", {}, "report"}, {"select_teacher", QStringLiteral("选择教师"), "select_teacher"}};
  // The pages are not popped between rounds, so six of them stand above the root when the route
  // names are checked.
  for (const Case& c : cases) {
    ASSERT_TRUE(nav().pushNamed(QString::fromLatin1(c.route), c.argument)) << c.route;
    EXPECT_EQ(nameOf(nav().topPage()), QString::fromLatin1(c.page));
  }
  // Generated routes carry no name.
  EXPECT_EQ(nav().routeNames().mid(1), QStringList(6, QString()));
  ASSERT_TRUE(nav().pushNamed("webview", QStringLiteral("https://example.com/protocol.html")));
  EXPECT_EQ(qobject_cast<WebViewPage*>(nav().topPage())->address(), "https://example.com/protocol.html");

  // An unknown route returns false, while a known one with a wrong or missing argument throws. In
  // both cases the stack must stay as it was.
  const int depth = nav().depth();
  EXPECT_FALSE(nav().pushNamed("nowhere"));
  EXPECT_THROW(nav().pushNamed("select_user", 5), std::invalid_argument);
  EXPECT_THROW(nav().pushNamed("webview"), std::invalid_argument);
  EXPECT_EQ(nav().depth(), depth);

  // Popping to the first page stops at the root on the desktop (no "home" there).
  popToFirstPage(nav());
  EXPECT_EQ(nav().depth(), 1);
  // The root page cannot be popped: both calls leave the depth at 1.
  nav().pop();
  nav().maybePop();
  EXPECT_EQ(nav().depth(), 1);
  AppConfig::isShowIntroPage = false;
  nav().pushNamed("about");
  popToFirstPage(nav());
  EXPECT_EQ(nav().depth(), 1);
  // The flag is process-wide, so it is unset again for the tests that follow.
  AppConfig::isShowIntroPage.reset();
}

TEST_F(NavigatorTest, PopUntilStopsAtNamedRoutesOnly) {
  nav().push(new QLabel("a"), "first");
  nav().pushNamed("about");
  nav().push(new QLabel("b"), "second");
  nav().pushNamed("report");
  // The two generated pages have empty names and "second" does not match, so all three go. The
  // matching route itself stays.
  nav().popUntil("first");
  EXPECT_EQ(nav().routeNames(), QStringList({"/", "first"}));
  // The replacement takes the place of "first" rather than standing on it, and brings an empty
  // name because it is a generated route.
  nav().pushReplacementNamed("mine_page");
  EXPECT_EQ(nav().routeNames(), QStringList({"/", ""}));
  EXPECT_EQ(nameOf(nav().topPage()), "mine_page");
}

TEST_F(NavigatorTest, DialogsShareTheStackAndCanVetoBack) {
  auto* page = new QLabel("page");
  nav().push(page, "page");
  QVariant popped;
  auto* dialog = new QLabel("dialog");
  dialog->setFixedSize(200, 100);
  nav().showDialog(dialog, false, [&](const QVariant& result) { popped = result; });
  EXPECT_EQ(nav().depth(), 3);
  EXPECT_EQ(nav().topPage(), dialog);
  EXPECT_TRUE(page->isVisible());  // the page stays visible under its dialog
  // The dialog is centred in the 960 by 640 window: (960 - 200) / 2 = 380 and (640 - 100) / 2 =
  // 270.
  EXPECT_EQ(dialog->geometry(), QRect(380, 270, 200, 100));

  // The veto is asked by maybePop only. A direct pop goes through in spite of it and hands its
  // result to the dialog's callback.
  nav().setWillPop(dialog, [] { return false; });
  EXPECT_FALSE(nav().maybePop());
  EXPECT_EQ(nav().depth(), 3);
  nav().pop(QStringLiteral("done"));
  EXPECT_EQ(popped.toString(), "done");
  EXPECT_EQ(nav().topPage(), page);

  int closed = 0;
  nav().pushNamed("about", {}, [&](const QVariant&) { ++closed; });
  // Unlike a dialog, a full page hides the one below it until it is popped.
  EXPECT_FALSE(page->isVisible());
  EXPECT_TRUE(nav().maybePop());
  EXPECT_EQ(closed, 1);
  EXPECT_TRUE(page->isVisible());
}

// The window's notices: over every page, under every dialog that stands over the top page.
TEST_F(NavigatorTest, ALayerKeptUnderDialogsStaysOverThePagesAndUnderTheDialogs) {
  auto* layer = new QWidget;
  nav().keepUnderDialogs(layer);
  EXPECT_EQ(layer->parentWidget(), &nav());
  EXPECT_EQ(layer->geometry(), nav().rect());
  // Qt keeps a widget's children in stacking order, so a higher index is drawn above a lower one.
  // A widget that is not a direct child gives -1, which is why dialogs are looked up through their
  // parent.
  const auto stacking = [this](QWidget* widget) {
    return static_cast<int>(nav().children().indexOf(widget));
  };
  auto* page = new QLabel("page");
  nav().push(page, "page");
  // The page was pushed after the layer was added, yet it still has to end up below it.
  EXPECT_GT(stacking(layer), stacking(page));

  auto* first = new QLabel("first");
  first->setFixedSize(200, 100);
  nav().showDialog(first, false);
  auto* second = new QLabel("second");
  second->setFixedSize(200, 100);
  nav().showDialog(second, false);
  // Stacking is among the navigator's children: a dialog stands in its barrier.
  EXPECT_GT(stacking(layer), stacking(page));
  // The layer must be below the lower dialog too, not just below the topmost one.
  EXPECT_LT(stacking(layer), stacking(first->parentWidget()));
  EXPECT_LT(stacking(layer), stacking(second->parentWidget()));

  nav().pop();
  nav().pop();
  // With both dialogs gone the layer is still above the page, and a page pushed now goes below it
  // as well.
  EXPECT_GT(stacking(layer), stacking(page));
  nav().pushNamed("about");
  EXPECT_GT(stacking(layer), stacking(nav().topPage()));
  // The layer follows the navigator's size and does not keep the geometry it was given at the
  // start.
  app->resize(1200, 700);
  EXPECT_EQ(layer->geometry(), nav().rect());
  EXPECT_TRUE(layer->isVisible());
}
