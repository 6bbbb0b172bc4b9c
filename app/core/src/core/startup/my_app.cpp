/*
 * Builds the root view and decides which page each start or route name leads to. The constructor
 * gives the navigator its route table and generator, then picks the first page from the platform,
 * the sign-in state and the intro flag. That choice is made once, so user store and preferences
 * must be loaded before a MyApp is created. Most pages come from the Pages factories, the rest are
 * created directly.
 */
#include "core/startup/my_app.h"

#include "core/services/app_config.h"
#include "core/services/platform.h"
#include "core/startup/pages.h"
#include "core/user/user_manager.h"
#include "core/views/debug_page.h"
#include "core/views/intro_screen.h"
#include "core/views/tabbar_page.h"
#include "core/views/web_view_page.h"

#include <QLocale>
#include <QVBoxLayout>
#include <stdexcept>

namespace kelvo {

namespace {

QString textArgument(const QString& route, const QVariant& argument) {
  // The type must match exactly: a number or a missing argument throws instead of being turned
  // into text.
  if (argument.typeId() != QMetaType::QString) {
    throw std::invalid_argument("route \"" + route.toStdString() + "\" needs a text argument");
  }
  return argument.toString();
}

}  // namespace

MyApp::MyApp(QWidget* parent) : QWidget(parent), _navigator(new Navigator(this)) {
  setWindowTitle(QStringLiteral("Kelvo"));
  setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(_navigator);
  // "home" exists only in this table; generateRoute returns nullptr for it.
  _navigator->setRouteTable({{QStringLiteral("home"), [] { return static_cast<QWidget*>(new TabbarPage); }}});
  _navigator->setRouteGenerator(&MyApp::generateRoute);
  _navigator->setRoot(homePage());
}

QWidget* MyApp::homePage() {
  if (isDeskTop()) {
    return UserManager::instance().isLogin() ? Pages::make(PageId::TeacherCourseSelect) : Pages::make(PageId::LoginPage);
  }
  if (AppConfig::isShowIntroPage == false) return new TabbarPage;
  return new IntroScreen;
}

QWidget* MyApp::generateRoute(const QString& name, const QVariant& argument) {
  if (name == QLatin1String("person_info_page")) return Pages::make(PageId::PersonInfoPage);
  if (name == QLatin1String("mine_page")) return Pages::make(PageId::MinePage);
  if (name == QLatin1String("select_user")) return Pages::make(PageId::SelectUserPage, textArgument(name, argument));
  if (name == QLatin1String("about")) return Pages::make(PageId::AboutPage);
  if (name == QLatin1String("report")) return Pages::make(PageId::ReportPage);
  if (name == QLatin1String("webview")) return new WebViewPage(textArgument(name, argument));
  if (name == QLatin1String("debug")) return new DebugPage;
  if (name == QLatin1String("select_teacher")) return Pages::make(PageId::SelectTeacherPage, textArgument(name, argument));
  return nullptr;
}

void popToFirstPage(Navigator& navigator) {
  // While the intro flag is set, the root page is the intro itself, so popping to "/" would show
  // it again; "home" names the tab shell above it.
  navigator.popUntil(AppConfig::isShowIntroPage == false ? QStringLiteral("/") : QStringLiteral("home"));
}

}  // namespace kelvo
