/*
 * Lays three pages in a stack over a row of tab buttons and turns what happens around them into
 * live and vod events on the EventBus. AppConfig::selectIndex holds the open tab outside the page:
 * tabChanged writes it, and the sign-in, connectivity, interruption and lifecycle handlers read it
 * to decide which event to send. A click reaches tabChanged through the button group, a call in
 * code through selectTab. The constructor makes the first sign-in attempt, and a logout event
 * starts another unless _signInHeld is set.
 */
#include "core/views/tabbar_page.h"

#include "core/log/log.h"
#include "core/net/response_data.h"
#include "core/services/app_config.h"
#include "core/services/keep_awake.h"
#include "core/services/screen_brightness.h"
#include "core/services/screen_orientation.h"
#include "core/services/small_channels.h"
#include "core/services/utils.h"
#include "core/services/volume_controller.h"
#include "core/startup/my_app.h"
#include "core/startup/pages.h"
#include "core/user/login_channel.h"
#include "core/user/user_manager.h"
#include "core/views/navigator.h"
#include "core/views/tabbar_tab.h"
#include "core/views/toast.h"
#include "toolkit_qt/platform_exception.h"

#include <QApplication>
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QPointer>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace kelvo {

namespace {

const QString tag = QStringLiteral("TabbarPage");

struct TabSpec {
  const char* label;
  const char* icon;
  const char* selectedIcon;
};
// The position here is the button's id, the page's index in the stack and the value of
// selectIndex, so the order must match the addWidget calls in the constructor; the handlers that
// test for 0, 1 or 2 depend on it too.
const TabSpec tabSpecs[] = {
    {"直播课", "assets/images/tabbar_icon_play.png", "assets/images/tabbar_icon_play_selected.png"},
    {"回放课", "assets/images/tabbar_icon_playback.png", "assets/images/tabbar_icon_playback_selected.png"},
    {"我的", "assets/images/tabbar_icon_personal.png", "assets/images/tabbar_icon_personal_selected.png"},
};

}  // namespace

TabbarPage::TabbarPage(QWidget* parent) : QWidget(parent), _pages(new QStackedWidget(this)), _bar(new QWidget(this)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  _pages->addWidget(Pages::make(PageId::LivePage));
  _pages->addWidget(Pages::make(PageId::PlaybackPage));
  _pages->addWidget(Pages::make(PageId::MinePage));
  layout->addWidget(_pages, 1);

  _bar->setObjectName(QStringLiteral("tabbar"));
  _bar->setStyleSheet(QStringLiteral("#tabbar { background: white; }"));
  _bar->setAutoFillBackground(true);
  auto* barLayout = new QHBoxLayout(_bar);
  barLayout->setContentsMargins(0, 0, 0, 0);
  barLayout->setSpacing(0);
  _tabs = new QButtonGroup(this);
  for (int i = 0; i < 3; ++i) {
    auto* tab = new TabbarTab(QString::fromUtf8(tabSpecs[i].label), QString::fromLatin1(tabSpecs[i].icon),
                              QString::fromLatin1(tabSpecs[i].selectedIcon), _bar);
    tab->setChecked(i == AppConfig::selectIndex);
    _tabs->addButton(tab, i);
    barLayout->addWidget(tab);
  }
  layout->addWidget(_bar);
  _pages->setCurrentIndex(AppConfig::selectIndex);
  connect(_tabs, &QButtonGroup::idClicked, this, &TabbarPage::tabChanged);

  // Static, so the pointer stored in AppConfig stays valid after this page is destroyed.
  static VolumeController volumeController;
  AppConfig::optVolumeController = &volumeController;
  ScreenBrightness::current().then(qApp, [](double brightness) { AppConfig::optBrightnessValue = brightness; });
  KeepAwake::instance().keepScreenOn();
  Utils::instance().init(this);
  loginIfNeeded();
  _loginSubscriptions.on(EventNames::login, this, &TabbarPage::listenEventLogin);
  _loginSubscriptions.on(EventNames::logout, this, &TabbarPage::listenEventLogout);
  // The handler stays when the shell goes: only a newer shell replaces it, so
  // an old one never takes away what a newer one installed.
  InterruptChannel::receiveMessage([self = QPointer<TabbarPage>(this)](const QString& message) {
    if (self) self->handleInterruption(message);
  });
  ConnectivityMonitor& connectivity = ConnectivityMonitor::instance();
  // Taken before the signal is connected, so the first change is already compared with the
  // connection at start.
  _remembered = connectivity.connection();
  connect(&connectivity, &ConnectivityMonitor::connectionChanged, this, &TabbarPage::updateConnectionStatus);
  connect(&AppLifecycle::instance(), &AppLifecycle::stateChanged, this, &TabbarPage::handleApplicationState);
  _tabbarSubscriptions.on(EventNames::hideTabbar, this, &TabbarPage::hideTabbar);
  _tabbarSubscriptions.on(EventNames::showTabbar, this, &TabbarPage::showTabbar);
}

QWidget* TabbarPage::tabPage(int index) const { return _pages->widget(index); }

QAbstractButton* TabbarPage::tabButton(int index) const { return _tabs->button(index); }

// Checking a button in code does not emit idClicked, so the page change is made by a direct call.
// With the tab already open, tabChanged returns at once and no events are sent.
void TabbarPage::selectTab(int index) {
  if (auto* tab = _tabs->button(index)) tab->setChecked(true);
  tabChanged(index);
}

// Opening tab 1 from 0 sends liveStop and vodRefresh; going on to 2 sends liveStop again and
// vodPause; going back to 0 sends vodPause, after liveStart if a user is signed in.
void TabbarPage::tabChanged(int index) {
  if (index == AppConfig::selectIndex) return;
  AppConfig::selectIndex = index;
  _pages->setCurrentIndex(index);
  EventBus& bus = EventBus::instance();
  if (index != 0) {
    bus.emit(EventNames::liveStop);
  } else if (UserManager::instance().isLogin()) {
    bus.emit(EventNames::liveStart);
  }
  bus.emit(index == 1 ? EventNames::vodRefresh : EventNames::vodPause);
  // The lessons' tabs hold the screen awake; the personal page lets it sleep.
  if (index == 2) {
    KeepAwake::instance().letScreenSleep();
  } else {
    KeepAwake::instance().keepScreenOn();
  }
}

void TabbarPage::loginIfNeeded() {
  if (UserManager::instance().isLogin()) return;
  EventBus::instance().emit(EventNames::showTabbar);
  // Portrait only; at start the shell is not in its window yet, so the turn waits for that.
  QTimer::singleShot(0, this, [this] { requestPortrait(this); });
  EventBus::instance().emit(EventNames::liveStop);
  // The application is the continuations' context: the page may be gone when
  // the sign-in ends (Qt 6.4 asserts on a dead context), and a failure must
  // still sign out.
  QPointer<TabbarPage> self(this);
  // The failure handlers are tried in order and the first whose type fits handles the error, so
  // the one without an argument must stay last: it would take the two typed errors as well. An
  // exception thrown by the success step lands in them too.
  UserManager::instance()
      .login()
      .then(qApp, [self](const UserInfo& info) {
        if (!self) return;
        // A single entry in userEdus is selected without asking and stored. Any other count, zero
        // included, opens select_user, whose result callback runs loginIfNeeded again; that
        // returns at once if a user is signed in by then.
        if (info.userEdus.size() == 1) {
          UserInfo selected = info;
          selected.selectUserEdu = info.userEdus.front();
          UserManager::instance().storeUserInfo(selected);
          if (Navigator* navigator = Navigator::of(self)) popToFirstPage(*navigator);
          Toast::show(QStringLiteral("登录成功"));
        } else if (Navigator* navigator = Navigator::of(self)) {
          navigator->pushNamed(QStringLiteral("select_user"), QStringLiteral("选择登录账户"), [self](const QVariant&) {
            if (self) self->loginIfNeeded();
          });
        }
      })
      .onFailed(qApp, [self](const ResponseData& error) {
        logW(tag, QStringLiteral("sign-in failed: ") + error.msg);
        Toast::show(error.msg);
        signOutAfterFailedSignIn(self);
      })
      .onFailed(qApp, [self](const toolkit::app::PlatformException& error) {
        logW(tag, QStringLiteral("sign-in ended by the native side: ") + error.code());
        // Giving the sign-in up is the user's own choice: nothing to tell them.
        if (error.code() != LoginChannel::cancelledCode) Toast::show(QStringLiteral("登录失败,请重试"));
        signOutAfterFailedSignIn(self);
      })
      .onFailed(qApp, [self] {
        logW(tag, QStringLiteral("sign-in failed: the native login did not answer"));
        Toast::show(QStringLiteral("登录失败,请重试"));
        signOutAfterFailedSignIn(self);
      });
}

void TabbarPage::signOutAfterFailedSignIn(const QPointer<TabbarPage>& page) {
  // The sign-out announces itself with the logout event, which starts a new
  // sign-in: hold that one back, or a sign-in that fails at once repeats for
  // ever. The next attempt comes from the user (the personal page's header).
  if (TabbarPage* shell = page.data()) shell->_signInHeld = true;
  UserManager::instance().logout();
}

// Selecting tab 0 comes before the check for a held sign-in, so a failed sign-in also brings the
// user back to the first tab.
void TabbarPage::listenEventLogout(const QVariant&) {
  selectTab(0);
  if (_signInHeld) return;
  loginIfNeeded();
}

void TabbarPage::listenEventLogin(const QVariant&) {
  // A completed sign-in lifts the hold, so the next logout asks for a new sign-in again.
  _signInHeld = false;
  if (AppConfig::selectIndex == 0) EventBus::instance().emit(EventNames::liveStart);
}

void TabbarPage::hideTabbar(const QVariant&) {
  _hidden = true;
  _bar->hide();
}

void TabbarPage::showTabbar(const QVariant&) {
  _hidden = false;
  _bar->show();
}

void TabbarPage::updateConnectionStatus(Connection connection) {
  EventBus& bus = EventBus::instance();
  switch (connection) {
    case Connection::mobile:
      Toast::show(QStringLiteral("正在使用流量"));
      [[fallthrough]];
    case Connection::wifi:
      // Needs an earlier spell without a connection: a start on wifi followed by a change to
      // mobile shows the toast and sends no liveStart, while none followed by wifi sends it if tab
      // 0 is open.
      if (AppConfig::selectIndex == 0 && _remembered == Connection::none) bus.emit(EventNames::liveStart);
      break;
    case Connection::none:
      _remembered = Connection::none;
      bus.emit(EventNames::liveStop);
      bus.emit(EventNames::vodPause);
      Toast::show(QStringLiteral("网络不可用"));
      break;
    case Connection::ethernet:
    case Connection::other:
      break;
  }
}

void TabbarPage::handleInterruption(const QString& message) {
  if (message == QLatin1String("AVAudioSessionInterruptionTypeEnded") && AppConfig::selectIndex == 0) {
    EventBus::instance().emit(EventNames::liveStart);
  }
}

// Going inactive on tab 1 pauses the recording, and resuming does not restart it; only live
// playback on tab 0 is started again. Tab 2 sends nothing either way.
void TabbarPage::handleApplicationState(AppLifecycleState state) {
  if (state == AppLifecycleState::inactive) {
    if (AppConfig::selectIndex == 0) EventBus::instance().emit(EventNames::liveStop);
    if (AppConfig::selectIndex == 1) EventBus::instance().emit(EventNames::vodPause);
  } else if (state == AppLifecycleState::resumed && AppConfig::selectIndex == 0) {
    EventBus::instance().emit(EventNames::liveStart);
  }
}

}  // namespace kelvo
