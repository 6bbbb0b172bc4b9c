/*
 * Lays out the teacher's home as a side bar of three pane buttons beside a column that holds the
 * top bar and one live pane. A button click goes to selectPane, which makes a fresh pane and drops
 * the old one, so a pane's state does not survive a switch. A refresh reaches the pane only
 * through the event bus. Signing out and switching identity both end in replaceHome, which swaps
 * the navigator's root in a later pass of the event loop.
 */
#include "course_select/home/teacher_course_select.h"

#include "course_select/common/palette.h"
#include "course_select/courses/select_course.h"
#include "course_select/home/goods_nav_bar.h"
#include "course_select/playback/course_play_back.h"
#include "course_select/timetable/course_time_table.h"
#include "core/net/response_data.h"
#include "core/services/utils.h"
#include "core/services/window_close_hook.h"
#include "core/startup/pages.h"
#include "core/user/user_manager.h"
#include "core/views/asset_icons.h"
#include "core/views/avatar_view.h"
#include "core/views/info_dialog.h"
#include "core/views/navigator.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

namespace kelvo::course_select {

const QString TeacherCourseSelect::paneIcons[3] = {QStringLiteral("assets/images/timetable_selected.png"),
                                                   QStringLiteral("assets/images/playback_selected.png"),
                                                   QStringLiteral("assets/images/course_selected.png")};

namespace {

const QString paneLabels[3] = {QStringLiteral("今日课表"), QStringLiteral("课程回放"), QStringLiteral("在授课程")};

constexpr int sideBarWidth = 100;

// Replaces the route of the home by `page` after the current event, so that
// the home is not deleted inside one of its own handlers.
void replaceHome(QWidget* home, QWidget* page) {
  // The navigator is looked up now, while the home is still in its tree; the queued call then
  // needs only the navigator and the page.
  QPointer<Navigator> navigator = Navigator::of(home);
  // The page belongs to this function until setRoot takes it, so without a navigator it has to be
  // freed here.
  if (!navigator) {
    delete page;
    return;
  }
  QMetaObject::invokeMethod(
      navigator,
      [navigator, page] {
        // The home is the first route; whatever was above it goes with it.
        navigator->setRoot(page, QStringLiteral("/"));
      },
      Qt::QueuedConnection);
}

}  // namespace

// The user is copied once, here, and the avatar is made from that copy. A later show renews only
// the name in the top bar, so another identity gets its avatar through a new home.
TeacherCourseSelect::TeacherCourseSelect(QWidget* parent)
    : QWidget(parent), _userInfo(UserManager::instance().userInfo()) {
  setObjectName(QStringLiteral("TeacherCourseSelect"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);

  auto* sideBar = new QWidget(this);
  sideBar->setObjectName(QStringLiteral("sideBar"));
  sideBar->setFixedWidth(sideBarWidth);
  sideBar->setAttribute(Qt::WA_StyledBackground);
  sideBar->setStyleSheet(QStringLiteral("#sideBar { background: %1; }"
                                        "QToolButton { color: #8C95A6; border: none; border-radius: 6px; "
                                        "font-size: 13px; padding: 8px 0; }"
                                        "QToolButton:checked { color: white; background: #1677FF; }")
                             .arg(palette::sideBar.name()));
  auto* side = new QVBoxLayout(sideBar);
  side->setContentsMargins(12, 24, 12, 24);
  side->setSpacing(18);
  // No signed-in user, no picture and no selected identity all fall back to an empty text.
  const QString headPic = _userInfo ? _userInfo->userTarn.headPic.value_or(QString()) : QString();
  const QString identityName =
      _userInfo && _userInfo->selectUserEdu ? _userInfo->selectUserEdu->name.value_or(QString()) : QString();
  _avatar = new AvatarView(headPic, Utils::instance().getAvatar(identityName), 48, sideBar);
  _avatar->setObjectName(QStringLiteral("avatar"));
  side->addWidget(_avatar, 0, Qt::AlignHCenter);
  side->addSpacing(12);
  for (int i = 0; i < 3; ++i) {
    auto* button = new QToolButton(sideBar);
    button->setObjectName(QStringLiteral("paneButton%1").arg(i));
    button->setText(paneLabels[i]);
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setIconSize(QSize(24, 24));
    button->setCheckable(true);
    button->setCursor(Qt::PointingHandCursor);
    // 100 - 24 = 76 pixels, which is what the layout's margins of 12 on either side leave free.
    button->setFixedWidth(sideBarWidth - 24);
    connect(button, &QToolButton::clicked, this, [this, i] { selectPane(i); });
    side->addWidget(button, 0, Qt::AlignHCenter);
    _buttons[i] = button;
  }
  side->addStretch(1);
  row->addWidget(sideBar);

  auto* main = new QWidget(this);
  main->setObjectName(QStringLiteral("homeMain"));
  main->setAttribute(Qt::WA_StyledBackground);
  main->setStyleSheet(QStringLiteral("#homeMain { background: %1; }").arg(palette::pageBackground.name()));
  _content = new QVBoxLayout(main);
  _content->setContentsMargins(0, 0, 0, 0);
  _content->setSpacing(0);
  // Both callbacks capture the home without a guard; the bar is a descendant of the home and is
  // destroyed with it.
  _navBar = new GoodsNavBar([this] { refresh(); }, [this] { logout(); }, main);
  connect(_navBar, &GoodsNavBar::switchUserRequested, this, &TeacherCourseSelect::switchUser);
  _content->addWidget(_navBar);
  row->addWidget(main, 1);

  _subscriptions.on(EventNames::logoutDesktop, this, &TeacherCourseSelect::_didLogout);
  // The home asks nothing before the window closes.
  WindowCloseHook::setHandler([] { return QtFuture::makeReadyFuture(true); });
  Utils::instance().init(this);
  // _selectedIndex is still 0 here, so a new home opens on the timetable.
  _pane = makePane(_selectedIndex);
  _content->addWidget(_pane, 1);
  paintButtons();
}

// The pane comes back without a parent, and the caller must put it into _content, which hands it
// to the main column. An index outside 0 to 2 gives a blank widget, so _pane is never null after
// construction.
QWidget* TeacherCourseSelect::makePane(int index) {
  switch (index) {
    case 0: return new CourseTimeTable;
    case 1: return new CoursePlayBack;
    case 2: return new SelectCourse;
    default: return new QWidget;
  }
}

void TeacherCourseSelect::selectPane(int index) {
  // A checkable button flips its own check mark before it emits clicked. A click on the current
  // pane's button would therefore leave it unchecked, and paintButtons sets the mark again.
  if (index == _selectedIndex) {
    paintButtons();
    return;
  }
  _selectedIndex = index;
  QWidget* old = _pane;
  _pane = makePane(index);
  // The layout hands back the old pane's item, which is ours to delete.
  delete _content->replaceWidget(old, _pane);
  // Gone now: its subscriptions and timer end with it.
  old->hide();
  // Deletion waits for the event loop, so a handler of the old pane that is still on the stack can
  // return first. Until then the pane stays a child of the main column, which is why it is hidden
  // beforehand.
  old->deleteLater();
  _pane->show();
  paintButtons();
}

// Derives the look of all three buttons from _selectedIndex, so it has to run after each change of
// that index.
void TeacherCourseSelect::paintButtons() {
  for (int i = 0; i < 3; ++i) {
    const bool selected = i == _selectedIndex;
    QString asset = paneIcons[i];
    // "timetable_selected.png" becomes "timetable_normal.png". The replacement hits every
    // occurrence, so an asset path may hold the word "selected" only where the variant is named.
    if (!selected) asset.replace(QStringLiteral("selected"), QStringLiteral("normal"));
    _buttons[i]->setChecked(selected);
    _buttons[i]->setIcon(AssetIcons::icon(asset));
    _buttons[i]->setProperty("iconAsset", asset);
  }
}

void TeacherCourseSelect::refresh() { EventBus::instance().emit(EventNames::courseRefresh); }

// Only asks. The dialog's confirmation signs the user out, and the home is left when the
// logoutDesktop event reaches _didLogout.
void TeacherCourseSelect::logout() {
  Navigator* navigator = Navigator::of(this);
  if (!navigator) return;
  auto* dialog = new InfoDialog(QStringLiteral("确定要退出登录吗?"), QStringLiteral("确定"),
                                [] { UserManager::instance().logout(); });
  navigator->showDialog(dialog, true);
}

void TeacherCourseSelect::_didLogout(const QVariant&) { replaceHome(this, Pages::make(PageId::LoginPage)); }

void TeacherCourseSelect::switchUser() {
  QPointer<TeacherCourseSelect> self(this);
  // The continuation runs in the context of the application and not of the home, so it may find
  // the home gone; self tells.
  UserManager::instance().updateTeacherInfo().then(qApp, [self](QFuture<std::optional<UserInfo>> answer) {
    std::optional<UserInfo> updated;
    try {
      // result() rethrows what the request failed with.
      updated = answer.result();
    } catch (...) {
      return;  // the home stays as it is
    }
    if (!updated || !self) return;
    // The teacher selection lists the updated user's identities; a choice
    // stores it and brings a new home on its first pane.
    replaceHome(self, Pages::make(PageId::SelectTeacherPage, QString()));
  });
}

// Presses that a child leaves unhandled travel up to the home, so a click on a blank area takes
// the focus away from the widget that holds it.
void TeacherCourseSelect::mousePressEvent(QMouseEvent* event) {
  if (QWidget* focused = QApplication::focusWidget()) focused->clearFocus();
  QWidget::mousePressEvent(event);
}

void TeacherCourseSelect::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  Utils::instance().init(this);
  _navBar->rebuild();
}

}  // namespace kelvo::course_select
