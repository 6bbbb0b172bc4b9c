/*
 * Takes the account values from the sign-in form, fetches the account's identities and decides
 * where to go next. Accounts without a teacher identity are refused, a single teacher identity is
 * selected and entered directly, and several lead to a choice page. The loading indicator remains
 * this page's responsibility from signIn until the identities arrive or fail.
 */
#include "account/signin/login_page.h"

#include "core/log/log.h"
#include "account/login/loading_barrier.h"
#include "core/net/response_data.h"
#include "core/services/window_close_hook.h"
#include "account/signin/layout/login_page.h"
#include "account/signin/select_teacher_page.h"
#include "account/signin/teacher_home.h"
#include "core/user/user_manager.h"
#include "core/views/toast.h"

#include <QApplication>
#include <QPointer>
#include <QVBoxLayout>

namespace kelvo::account {

const QString LoginPage::studentRefusalText = QStringLiteral("pc端版本暂不支持学生登录，请通过移动端登录");

namespace {
const QString tag = QStringLiteral("LoginPage");
}

LoginPage::LoginPage(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("LoginPage"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  // Lookup before :: considers only namespaces and types, so the local variable layout does not
  // hide the namespace of the same name.
  _layout = new layout::LoginPage(
      [this](QWidget* context, const QString& n, const QString& t, const QString& nid) { signIn(context, n, t, nid); },
      layout::LoginPagePlatform::desktop, this);
  layout->addWidget(_layout);
  // The handler captures nothing and therefore may outlive the page; it answers true immediately.
  WindowCloseHook::setHandler([] { return QtFuture::makeReadyFuture(true); });
}

LoginPage::~LoginPage() {
  // A page gone while the identities are fetched leaves no indicator behind.
  if (_signingIn) LoadingBarrier::instance().dismiss();
}

void LoginPage::signIn(QWidget* context, const QString& n, const QString& t, const QString& nid) {
  UserTarn account;
  account.n = n;
  account.t = t;
  account.nid = nid;
  // Set before the request starts, so a page destroyed while waiting dismisses the indicator in
  // its destructor.
  _signingIn = true;
  QPointer<LoginPage> self(this);
  QPointer<QWidget> where(context);
  // The application is the continuation's context: the page may be gone by
  // then, and the indicator must come down all the same.
  UserManager::instance().login(account).then(qApp, [self, where](QFuture<UserInfo> identities) {
    LoadingBarrier& barrier = LoadingBarrier::instance();
    // Cleared first, as this continuation now dismisses the indicator on every path.
    if (auto* page = self.data()) page->_signingIn = false;
    UserInfo info;
    try {
      // result() rethrows a failed request. A ResponseData failure shows its own message; other
      // standard exceptions are logged and shown as a general request to retry.
      info = identities.result();
    } catch (const ResponseData& failure) {
      barrier.dismiss();
      Toast::show(failure.msg);
      return;
    } catch (const std::exception& failure) {
      barrier.dismiss();
      logW(tag, QStringLiteral("identities not read: ") + QString::fromUtf8(failure.what()));
      Toast::show(QStringLiteral("登录失败,请重试"));
      return;
    }
    const std::vector<UserEdu> teachers = info.teacherList();
    barrier.dismiss();
    // Nothing is stored here for a refused account, and the form stays open for another try.
    if (teachers.empty()) {
      Toast::show(LoginPage::studentRefusalText);
      return;
    }
    Toast::show(QStringLiteral("登录成功"));
    // Without the page there is nothing to replace, so no identity is selected or stored.
    if (!self || !where) return;
    if (teachers.size() == 1) {
      info.selectUserEdu = teachers.front();
      // Stored before the home page opens, so the selection is already in place when it is built.
      UserManager::instance().storeUserInfo(info);
      enterTeacherHome(self);
      return;
    }
    // With two or more teachers, storing waits for the choice. The callback keeps its own copy of
    // the identities and uses the page it is given, since this one has been replaced by then.
    replaceWithoutTransition(self, new SelectTeacherPage(std::nullopt, info, [info](QWidget* page, const UserEdu& chosen) {
      UserInfo selected = info;
      selected.selectUserEdu = chosen;
      UserManager::instance().storeUserInfo(selected);
      enterTeacherHome(page);
    }));
  });
}

}  // namespace kelvo::account
