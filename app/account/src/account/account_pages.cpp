/*
 * Registers a factory for each account page, so the shared page registry can build them without
 * knowing their classes. Each call of a factory makes a new page. Most ignore the route argument;
 * the two selection pages read it as their title.
 */
#include "account/account_pages.h"

#include "account/about/about_page.h"
#include "account/about/report_page.h"
#include "account/me/mine_page.h"
#include "account/me/person_info_page.h"
#include "account/me/select_user_page.h"
#include "account/signin/login_page.h"
#include "account/signin/select_teacher_page.h"
#include "account/signin/teacher_home.h"
#include "core/startup/pages.h"
#include "core/user/user_manager.h"

namespace kelvo::account {

namespace {

// The route "select_teacher" names no identity list: it shows the current
// user's teacher identities, and a choice enters the teacher home.
QWidget* selectTeacherRoute(const QVariant& argument) {
  // A missing argument converts to an empty text, which is passed on as no title.
  const QString title = argument.toString();
  // With no stored user an empty UserInfo stands in, so the page still opens.
  const UserInfo info = UserManager::instance().userInfo().value_or(UserInfo{});
  return new SelectTeacherPage(title.isEmpty() ? std::nullopt : std::optional<QString>(title), info,
                               [info](QWidget* page, const UserEdu& chosen) {
                                 // Works on a copy of the user as it was when the page was made;
                                 // only the selected identity differs.
                                 UserInfo selected = info;
                                 selected.selectUserEdu = chosen;
                                 // Stored before the teacher home is entered, so that code started
                                 // from there already finds the chosen identity.
                                 UserManager::instance().storeUserInfo(selected);
                                 enterTeacherHome(page);
                               });
}

}  // namespace

void installAccountPages() {
  Pages::setFactory(PageId::LoginPage, [](const QVariant&) { return new LoginPage; });
  Pages::setFactory(PageId::SelectTeacherPage, selectTeacherRoute);
  Pages::setFactory(PageId::MinePage, [](const QVariant&) { return new MinePage; });
  Pages::setFactory(PageId::PersonInfoPage, [](const QVariant&) { return new PersonInfoPage; });
  Pages::setFactory(PageId::SelectUserPage, [](const QVariant& title) { return new SelectUserPage(title.toString()); });
  Pages::setFactory(PageId::AboutPage, [](const QVariant&) { return new AboutPage; });
  Pages::setFactory(PageId::ReportPage, [](const QVariant&) { return new ReportPage; });
}

}  // namespace kelvo::account
