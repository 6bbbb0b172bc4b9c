/*
 * Lists the school identities of the stored user as tappable cards under a title. The title is
 * more than a caption: one value makes the page refresh the user from UserManager and rebuild,
 * another makes it register a pop handler with the navigator. The cards do the selecting
 * themselves, while this page fills the list and returns to the first page on logout.
 */
#include "account/me/select_user_page.h"

#include "core/log/log.h"
#include "account/me/select_user_cell.h"
#include "core/startup/my_app.h"
#include "core/user/user_manager.h"
#include "core/views/app_bar.h"
#include "core/views/follow_drags.h"
#include "core/views/navigator.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace kelvo::account {

SelectUserPage::SelectUserPage(QString title, QWidget* parent) : QWidget(parent), _title(std::move(title)) {
  setObjectName(QStringLiteral("SelectUserPage"));
  setAutoFillBackground(true);
  setStyleSheet(QStringLiteral("#SelectUserPage { background: #F5F7FA; }"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(appConfigAppbar(this, QString()));
  // The label renders rich text, so the title is escaped to keep characters such as < from being
  // read as markup.
  auto* header = new QLabel(QStringLiteral("<div style=\"font-size:22px;color:#333333\">%1</div>"
                                           "<div style=\"font-size:14px;color:#999999\">轻触账户登录</div>")
                                .arg(_title.toHtmlEscaped()),
                            this);
  header->setContentsMargins(20, 12, 20, 12);
  layout->addWidget(header);
  auto* scroll = new QScrollArea(this);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  followDrags(scroll);
  // Created without a parent because setWidget hands it to the scroll area, which then owns it.
  _list = new QWidget;
  _listLayout = new QVBoxLayout(_list);
  scroll->setWidget(_list);
  layout->addWidget(scroll, 1);

  _subscriptions.on(EventNames::logout, this, &SelectUserPage::returnToRoot);
  rebuild();
  // This must match the title that PersonInfoPage passes to pushNamed; changing either string
  // alone silently drops the refresh.
  if (_title == QStringLiteral("切换账户登录")) {
    QPointer<SelectUserPage> self(this);
    UserManager::instance().refreshUserInfo().then(qApp, [self](QFuture<std::optional<UserInfo>> refreshed) {
      try {
        // The result is read before the page is tested, so a failed refresh throws into the
        // handler below even after the page has closed.
        if (auto* page = self.data(); refreshed.result() && page) page->rebuild();
      } catch (const std::exception& error) {
        logW(QStringLiteral("SelectUserPage"), QStringLiteral("not refreshed: ") + QString::fromUtf8(error.what()));
      }
    });
  } else if (_title == QStringLiteral("选择登录账户")) {
    // During construction the page is not yet inside a navigator, so the lookup waits for the next
    // turn. With this as context, the call is dropped if the page is deleted first.
    QTimer::singleShot(0, this, [this] {
      if (Navigator* navigator = Navigator::of(this)) navigator->setWillPop(this, [] { return true; });
    });
  }
}

void SelectUserPage::returnToRoot(const QVariant&) {
  if (Navigator* navigator = Navigator::of(this)) popToFirstPage(*navigator);
}

std::vector<SelectUserCell*> SelectUserPage::cells() const {
  const QList<SelectUserCell*> found = _list->findChildren<SelectUserCell*>();
  return {found.begin(), found.end()};
}

void SelectUserPage::rebuild() {
  // Pointers handed out by cells() are invalid from here on. The loop after it clears the stretch,
  // which is no widget and would stay.
  qDeleteAll(_list->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly));
  while (QLayoutItem* item = _listLayout->takeAt(0)) delete item;
  const std::optional<UserInfo> user = UserManager::instance().userInfo();
  if (user) {
    // Every card gets the full user and its own position; without a stored user the list holds
    // nothing but the stretch.
    for (size_t i = 0; i < user->userEdus.size(); ++i) _listLayout->addWidget(new SelectUserCell(*user, int(i), _list));
  }
  _listLayout->addStretch();
}

}  // namespace kelvo::account
