/*
 * Builds the me tab: a header with name, school and avatar above rows read from an asset. The rows
 * are made once, while the header is refilled by rebuild() from a copy of the user info, which is
 * taken at construction and again after a login or logout event. A tap on the header starts the
 * sign-in or, for a signed-in user, opens the person info page.
 */
#include "account/me/mine_page.h"

#include "core/log/log.h"
#include "account/me/icon_title_arrow_cell.h"
#include "account/me/local_rows.h"
#include "account/me/row_views.h"
#include "core/net/response_data.h"
#include "core/startup/my_app.h"
#include "core/user/user_manager.h"
#include "core/views/asset_icons.h"
#include "core/views/navigator.h"
#include "core/views/toast.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QVBoxLayout>

namespace kelvo::account {

MinePage::MinePage(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("MinePage"));
  setAutoFillBackground(true);
  // The object name in the selector keeps the background from spreading to the child widgets.
  setStyleSheet(QStringLiteral("#MinePage { background: #F5F7FA; }"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(12);

  // The header's background picture is not in this build: a blue band stands for it.
  _header = new QWidget(this);
  _header->setObjectName(QStringLiteral("mineHeader"));
  _header->setFixedHeight(180);
  _header->setStyleSheet(QStringLiteral("#mineHeader { background: qlineargradient(x1:0, y1:0, x2:1, y2:1, "
                                        "stop:0 #1B4FD8, stop:1 #3E9BFF); }"));
  _header->setAttribute(Qt::WA_StyledBackground);
  auto* headerLayout = new QHBoxLayout(_header);
  headerLayout->setContentsMargins(24, 40, 24, 24);
  auto* texts = new QVBoxLayout;
  _name = new QLabel(_header);
  _name->setStyleSheet(QStringLiteral("color: white; font-size: 20px; font-weight: 500;"));
  // The school badge: the school icon before the school's name, on a light pill.
  auto* badge = new QWidget(_header);
  badge->setObjectName(QStringLiteral("schoolBadge"));
  badge->setAttribute(Qt::WA_StyledBackground);
  badge->setStyleSheet(QStringLiteral("#schoolBadge { background: rgba(255,255,255,40); border-radius: 10px; }"));
  auto* badgeRow = new QHBoxLayout(badge);
  badgeRow->setContentsMargins(8, 2, 10, 2);
  badgeRow->setSpacing(4);
  _schoolIcon = new QLabel(badge);
  _schoolIcon->setFixedSize(14, 14);
  _schoolIcon->setPixmap(AssetIcons::pixmap(QStringLiteral("assets/images/icon_school.png"), QSize(14, 14), Qt::white));
  _school = new QLabel(badge);
  _school->setStyleSheet(QStringLiteral("color: white; font-size: 13px;"));
  badgeRow->addWidget(_schoolIcon);
  badgeRow->addWidget(_school);
  // The name and the badge sit low in the header, clear of the toasts at the
  // top of the screen.
  texts->addStretch(1);
  texts->addWidget(_name);
  texts->addWidget(badge, 0, Qt::AlignLeft);
  // The stretch gives the texts the spare width, so the avatar that rebuild() appends ends up at
  // the right.
  headerLayout->addLayout(texts, 1);
  layout->addWidget(_header);

  auto* list = new QWidget(this);
  list->setObjectName(QStringLiteral("mineRows"));
  list->setStyleSheet(QStringLiteral("#mineRows { background: white; }"));
  list->setAttribute(Qt::WA_StyledBackground);
  _list = new QVBoxLayout(list);
  _list->setContentsMargins(0, 0, 0, 0);
  _list->setSpacing(0);
  layout->addWidget(list);
  layout->addStretch();

  _subscriptions.on(EventNames::login, this, &MinePage::userChanged);
  _subscriptions.on(EventNames::logout, this, &MinePage::userChanged);
  _rows = readLocalRows(QStringLiteral(":/assets/json/mine.json"));
  // Only row widgets go into _list, in the asset's order, so a layout index is also a row index.
  for (const LocalModel& row : _rows) _list->addWidget(new IconTitleArrowCell(row, list));
  // A user who signed in before the page existed triggers no event here, so the first state is
  // read directly. rebuild() needs the labels and the header layout made above.
  _user = UserManager::instance().userInfo();
  rebuild();
}

// Returns the text as shown, shortened if it was too wide, not the full name and number.
QString MinePage::nameLine() const { return _name->text(); }

QString MinePage::schoolBadge() const { return _school->text(); }

QPixmap MinePage::schoolBadgeIcon() const { return _schoolIcon->pixmap(); }

// An index out of range gives null, because itemAt() does.
QWidget* MinePage::rowWidget(int index) const {
  QLayoutItem* item = _list->itemAt(index);
  return item ? item->widget() : nullptr;
}

// The event's value is ignored and the current user info is read again, so one slot serves both
// events and direct calls.
void MinePage::userChanged(const QVariant&) {
  _user = UserManager::instance().userInfo();
  rebuild();
}

void MinePage::rebuild() {
  const std::optional<UserEdu> edu = _user ? _user->selectUserEdu : std::nullopt;
  // The name "Ann" with number "2031" gives "Ann   2031"; with no user or no selected account only
  // the three spaces remain.
  const QString line = (edu ? edu->name.value_or(QString()) : QString()) + QStringLiteral("   ") +
                       (edu ? edu->studentNumber.value_or(QString()) : QString());
  // The limit is in pixels: a wider line is cut at the right and ends in an ellipsis.
  _name->setText(_name->fontMetrics().elidedText(line, Qt::ElideRight, 240));
  const QString school = edu ? edu->schoolName.value_or(QString()) : QString();
  _school->setText(_school->fontMetrics().elidedText(school, Qt::ElideRight, 200));
  // Deleting the old avatar also removes it from the header layout, so the new one takes its place
  // instead of standing beside it.
  delete _avatar;
  _avatar = accountAvatar(_user, 64, _header);
  // addWidget() with stretch and alignment belongs to the box layout, hence the cast; the
  // constructor gave _header a QHBoxLayout, and another layout type there would break this.
  static_cast<QHBoxLayout*>(_header->layout())->addWidget(_avatar, 0, Qt::AlignBottom);
}

void MinePage::mouseReleaseEvent(QMouseEvent* event) {
  // The labels leave the release unhandled, so Qt passes it up with its position mapped to the
  // page. _header is a direct child, so its geometry is in the same coordinates.
  if (event->button() == Qt::LeftButton && _header->geometry().contains(event->position().toPoint())) tapHeader();
}

void MinePage::tapHeader() {
  // Both callbacks below can run after the page is gone; this pointer then turns null instead of
  // dangling.
  QPointer<MinePage> self(this);
  if (!UserManager::instance().isLogin()) {
    // The continuation takes the future and not its value, so that result() rethrows a failure
    // inside the try block. The application object as context lets it run even without the page.
    UserManager::instance().login().then(qApp, [self](QFuture<UserInfo> signedIn) {
      UserInfo info;
      try {
        info = signedIn.result();
      } catch (const ResponseData& failure) {
        // A failure that carries a message is shown to the user; other exceptions are only logged.
        Toast::show(failure.msg);
        return;
      } catch (const std::exception& failure) {
        logW(QStringLiteral("MinePage"), QStringLiteral("sign-in failed: ") + QString::fromUtf8(failure.what()));
        return;
      }
      Navigator* navigator = self ? Navigator::of(self) : nullptr;
      // A single account needs no choice: it is selected and stored first, and this works even if
      // the page is gone. Only the navigation depends on the page.
      if (info.userEdus.size() == 1) {
        info.selectUserEdu = info.userEdus.front();
        UserManager::instance().storeUserInfo(info);
        if (navigator) popToFirstPage(*navigator);
        Toast::show(QStringLiteral("登录成功"));
        return;
      }
      // Any other number of accounts, zero included, leads to the selection page.
      if (navigator) navigator->pushNamed(QStringLiteral("select_user"), QStringLiteral("选择登录账户"));
    });
    return;
  }
  if (Navigator* navigator = Navigator::of(this)) {
    // The callback handed over with the page reads the user info again, so that changes made there
    // reach the header.
    navigator->pushNamed(QStringLiteral("person_info_page"), {}, [self](const QVariant&) {
      if (auto* page = self.data()) page->userChanged({});
    });
  }
}

}  // namespace kelvo::account
