/*
 * Shows the stored account's avatar and data rows, with buttons for switching identity and signing
 * out. The constructor reads the row definitions once, builds from the stored user at once, then
 * asks UserManager for fresh data and builds again if some arrives. Each rebuild replaces the
 * whole content widget tree, so cells and button pointers obtained earlier dangle afterwards. A
 * logout event and a confirmed sign-out both lead back to the navigator's first page.
 */
#include "account/me/person_info_page.h"

#include "core/log/log.h"
#include "account/me/icon_title_subtitle_cell.h"
#include "account/me/local_rows.h"
#include "account/me/row_views.h"
#include "core/startup/my_app.h"
#include "core/user/user_manager.h"
#include "core/views/app_bar.h"
#include "core/views/info_dialog.h"
#include "core/views/navigator.h"

#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace kelvo::account {

namespace {

QPushButton* actionButton(const QString& text, const QString& colour, QWidget* parent) {
  auto* button = new QPushButton(text, parent);
  button->setFixedHeight(46);
  button->setCursor(Qt::PointingHandCursor);
  button->setStyleSheet(QStringLiteral("QPushButton { background: white; color: %1; border: none; "
                                       "border-radius: 6px; font-size: 16px; }").arg(colour));
  return button;
}

}  // namespace

PersonInfoPage::PersonInfoPage(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("PersonInfoPage"));
  setAutoFillBackground(true);
  setStyleSheet(QStringLiteral("#PersonInfoPage { background: #F5F7FA; }"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(appConfigAppbar(this, QStringLiteral("个人信息")));
  _content = new QWidget(this);
  _contentLayout = new QVBoxLayout(_content);
  layout->addWidget(_content, 1);

  _subscriptions.on(EventNames::logout, this, &PersonInfoPage::returnToRoot);
  _rows = readLocalRows(QStringLiteral(":/assets/json/user_info.json"));
  rebuild();
  QPointer<PersonInfoPage> self(this);
  // The continuation runs in the application's context and may outlive the page, hence the
  // QPointer instead of a captured this.
  UserManager::instance().refreshUserInfo().then(qApp, [self](QFuture<std::optional<UserInfo>> refreshed) {
    try {
      // result() rethrows a failed refresh and comes before the page test, so a failure is logged
      // even when the page is gone. An empty optional leaves the content as it is.
      if (auto* page = self.data(); refreshed.result() && page) page->rebuild();
    } catch (const std::exception& error) {
      // The stored user stays on show.
      logW(QStringLiteral("PersonInfoPage"), QStringLiteral("not refreshed: ") + QString::fromUtf8(error.what()));
    }
  });
}

void PersonInfoPage::returnToRoot(const QVariant&) {
  if (Navigator* navigator = Navigator::of(this)) popToFirstPage(*navigator);
}

void PersonInfoPage::rebuild() {
  // Direct children only: nested widgets die with their parents, and a recursive list would delete
  // them twice. Deleted widgets drop out of the layout by themselves; the loop below removes what
  // remains, such as the stretch, which would otherwise pile up with each rebuild.
  qDeleteAll(_content->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly));
  while (QLayoutItem* item = _contentLayout->takeAt(0)) delete item;
  const std::optional<UserInfo> user = UserManager::instance().userInfo();
  _contentLayout->addWidget(accountAvatar(user, 72, _content), 0, Qt::AlignHCenter);
  for (const LocalModel& row : _rows) _contentLayout->addWidget(new IconTitleSubTitleCell(row, user, _content));
  _switch = actionButton(QStringLiteral("切换身份"), QStringLiteral("#1677FF"), _content);
  _signOut = actionButton(QStringLiteral("退出登录"), QStringLiteral("#EB554B"), _content);
  connect(_switch, &QPushButton::clicked, this, [this] {
    if (Navigator* navigator = Navigator::of(this)) {
      navigator->pushNamed(QStringLiteral("select_user"), QStringLiteral("切换账户登录"));
    }
  });
  connect(_signOut, &QPushButton::clicked, this, &PersonInfoPage::confirmSignOut);
  _contentLayout->addWidget(_switch);
  _contentLayout->addWidget(_signOut);
  _contentLayout->addStretch();
}

QStringList PersonInfoPage::rowValues() const {
  QStringList values;
  // The children are found in creation order, which is the order of _rows.
  for (const IconTitleSubTitleCell* cell : _content->findChildren<IconTitleSubTitleCell*>()) values << cell->value();
  return values;
}

void PersonInfoPage::confirmSignOut() {
  Navigator* navigator = Navigator::of(this);
  if (!navigator) return;
  // The dialog may be answered after the navigator is gone; the logout still happens then, and
  // just the pop is left out.
  QPointer<Navigator> where(navigator);
  auto* dialog = new InfoDialog(QStringLiteral("是否退出登录"), QStringLiteral("确定"), [where] {
    UserManager::instance().logout();
    if (where) popToFirstPage(*where);
  });
  navigator->showDialog(dialog, true);
}

}  // namespace kelvo::account
