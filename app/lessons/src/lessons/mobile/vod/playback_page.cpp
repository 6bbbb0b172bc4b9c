/*
 * Lists the recorded lessons of one day and plays the chosen one in a player view. A chosen day, a
 * chosen lesson or an account event changes `_dateMs`, `_lessons` or `_currentLesson`;
 * `runRefresh` fetches the day's lessons and `refreshPlayer` passes the lesson to the view that
 * exists. These paths end in `rebuild`, which derives the scaffold, the header and the lesson rows
 * from that state and gives the scaffold the function that makes a player view.
 */
#include "lessons/mobile/vod/playback_page.h"

#include "lessons/common/course_list_drawer.h"
#include "core/services/screen_orientation.h"
#include "lessons/mobile/end_drawer.h"
#include "lessons/mobile/landscape_back.h"
#include "lessons/mobile/vod/calendar_sheet.h"
#include "lessons/mobile/vod/global_play_rate.h"
#include "lessons/mobile/vod/rate_list_drawer.h"
#include "core/net/load_failure.h"
#include "core/net/net_work_api_manager.h"
#include "core/services/clock.h"
#include "core/services/keep_awake.h"
#include "core/user/user_manager.h"
#include "core/views/navigator.h"
#include "core/views/toast.h"
#include "core/views/asset_icons.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace kelvo::lessons::vod {

namespace {

// Lessons are compared by id, so the mark stays on the right row when a refresh replaces the list
// with new copies.
StateLabel classStateLabel(const ScheduleModel& lesson, const std::optional<ScheduleModel>& current) {
  if (current && lesson.id == current->id) return {QStringLiteral("播放中"), QColor(0x2B, 0xA4, 0x71), QColor(0xE3, 0xF6, 0xEC)};
  return {QStringLiteral("看回放"), QColor(0x16, 0x77, 0xFF), QColor(0xE6, 0xF0, 0xFF)};
}

}  // namespace

PlaybackPage::PlaybackPage(QWidget* parent)
    : QWidget(parent),
      _dateMs(Clock::instance().msecsSinceEpoch()),
      _scaffold(this, QStringLiteral("assets/images/empty_vod_course.png"), QStringLiteral("该日暂无课程")) {
  setObjectName(QStringLiteral("PlaybackPage"));
  auto* header = new QWidget(_scaffold.listed());
  auto* headerRow = new QHBoxLayout(header);
  // The day's text and the calendar image both open the calendar.
  _dayText = new QPushButton(header);
  _dayText->setObjectName(QStringLiteral("dayText"));
  _dayText->setFlat(true);
  _dayText->setStyleSheet(QStringLiteral("QPushButton { color: #333333; font-size: 15px; font-weight: 600; border: none; }"));
  connect(_dayText, &QPushButton::clicked, this, &PlaybackPage::openCalendar);
  auto* dayButton = new QPushButton(header);
  dayButton->setObjectName(QStringLiteral("calendarButton"));
  dayButton->setFlat(true);
  dayButton->setIcon(AssetIcons::icon(QStringLiteral("assets/images/icon_calendar.png"), QColor(0x16, 0x77, 0xFF)));
  connect(dayButton, &QPushButton::clicked, this, &PlaybackPage::openCalendar);
  headerRow->addWidget(_dayText);
  headerRow->addWidget(dayButton);
  headerRow->addStretch(1);
  _scaffold.setListHeader(header);
  auto* other = new QPushButton(QStringLiteral("查看其他日期"), _scaffold.empty());
  connect(other, &QPushButton::clicked, this, &PlaybackPage::openCalendar);
  _scaffold.addEmptyAction(other);
  _scaffold.setPullToRefresh([this] { return onRefresh(); });

  _landscapeBack = new LandscapeBack(this, [this] {
    // Read before `closeEndDrawer` clears the pointer; the result tells the back handler whether
    // there was a drawer to close.
    const bool open = _endDrawer && _endDrawer->isVisible();
    closeEndDrawer();
    return open;
  });
  requestPortrait(this);
  _events.on(EventNames::login, this, &PlaybackPage::listenEventLogin);
  _events.on(EventNames::logout, this, &PlaybackPage::listenEventLogout);
  _events.on(EventNames::vodRefresh, this, &PlaybackPage::listenEventVodRefresh);
  // `rebuild` uses `_landscapeBack` and `_dayText`, so both must exist before the first refresh,
  // which may rebuild without a request when there is no user.
  onRefresh(false);
  KeepAwake::instance().keepScreenOn();
  rebuild();
}

QFuture<void> PlaybackPage::onRefresh(bool isSameDay, bool isShowTost) { return runRefresh(isSameDay, isShowTost); }

// Fetches the lessons of `_dateMs`. `isSameDay` leaves the current lesson alone, so a pull to
// refresh does not switch the recording; `isShowTost` decides only whether a failure is shown as a
// toast.
Co<void> PlaybackPage::runRefresh(bool isSameDay, bool isShowTost) {
  // The page can be deleted while the request is awaited. `self` is then null, and no member may
  // be touched after the wait without checking it.
  QPointer<PlaybackPage> self(this);
  _user = UserManager::instance().userInfo();
  // Without a user or its `selectUserEdu` nothing is requested; loading must still end here, or
  // the spinner would stay.
  if (!_user || !_user->selectUserEdu) {
    _isLoading = false;
    rebuild();
    co_return;
  }
  try {
    // The day is sent in whole seconds: 1700000000500 ms becomes "1700000000".
    const CourseModel day = co_await NetWorkApiManager::getVodCourseList(QString::number(_dateMs / 1000));
    if (!self) co_return;
    _lessons.clear();
    if (day.list) {
      for (const auto& lesson : *day.list) {
        // Entries of the reply may be empty; those are dropped, so `_lessons` holds only real
        // lessons.
        if (lesson) _lessons.push_back(*lesson);
      }
    }
    if (!isSameDay && !_lessons.empty()) _currentLesson = _lessons.front();
    refreshPlayer(_currentLesson);
  } catch (...) {
    // Also a reply that cannot be read: the tab must leave its spinner.
    const QString text = loadFailureText(std::current_exception(), QStringLiteral("LessonPages"), QStringLiteral("recorded lessons"));
    if (!self) co_return;
    _isLoading = false;
    rebuild();
    if (isShowTost) Toast::show(text);
  }
}

// Reaches the view only if one exists and the lesson's first device entry is filled. Loading ends
// and the page is rebuilt in either case. A view made later, in `rebuild`, gets `_currentLesson`
// through its constructor instead.
void PlaybackPage::refreshPlayer(const std::optional<ScheduleModel>& lesson) {
  PlayerViewWidget* view = _playerView.data();
  if (view && lesson && lesson->device_sn && !lesson->device_sn->empty() && lesson->device_sn->front()) {
    view->refresh(_dateMs, globalPlayRate, *lesson, *lesson->device_sn->front());
  }
  _isLoading = false;
  rebuild();
}

void PlaybackPage::chooseLesson(const ScheduleModel& lesson) {
  // Stored first, because the rebuild inside `refreshPlayer` marks the playing row from it.
  _currentLesson = lesson;
  refreshPlayer(lesson);
}

// The speed is kept even with no player running, as later recordings and the speed drawer read
// `globalPlayRate`; a running controller has to be told directly.
void PlaybackPage::chooseRate(double rate) {
  globalPlayRate = rate;
  PlayerViewWidget* view = _playerView.data();
  if (view && view->controller()) view->controller()->setPlayRate(rate);
}

void PlaybackPage::chooseDay(const QDate& day) {
  // The day is kept as its midnight in local time, which `dayHeaderText` and the calendar turn
  // back into the same date.
  _dateMs = QDateTime(day, QTime(0, 0)).toMSecsSinceEpoch();
  // Taken before the refresh, since that replaces the list.
  const bool hadLessons = !_lessons.empty();
  onRefresh(false, true);
  if (hadLessons) _scaffold.animateToTop();
}

void PlaybackPage::openCalendar() {
  Navigator* navigator = Navigator::of(this);
  if (!navigator) return;
  // The sheet is handed to the navigator and not owned by the page, so its callback holds a
  // QPointer and drops the day if the page is gone.
  auto* sheet = new CalendarSheet(QDateTime::fromMSecsSinceEpoch(_dateMs).date(),
                                  [self = QPointer<PlaybackPage>(this)](QDate day) {
                                    if (PlaybackPage* page = self.data()) page->chooseDay(day);
                                  });
  navigator->showDialog(sheet, true);
}

// Only empties the list and shows the spinner; the fetch is left to the vodRefresh event, for
// which `_isRefreshPending` is set.
void PlaybackPage::listenEventLogin(const QVariant&) {
  _lessons.clear();
  _isLoading = true;
  rebuild();
  _isRefreshPending = true;
}

void PlaybackPage::listenEventLogout(const QVariant&) {
  _lessons.clear();
  rebuild();
  if (PlayerViewWidget* view = _playerView.data()) view->stopPlayer();
}

// Acts on one event after a login and ignores the rest, because the flag is dropped at once. The
// day goes back to today.
void PlaybackPage::listenEventVodRefresh(const QVariant&) {
  if (!_isRefreshPending) return;
  _isRefreshPending = false;
  _dateMs = Clock::instance().msecsSinceEpoch();
  onRefresh(false);
}

QString PlaybackPage::dayHeaderText() const {
  const QDate day = QDateTime::fromMSecsSinceEpoch(_dateMs).date();
  if (day == Clock::instance().now().date()) return QStringLiteral("今日回放课");
  return day.toString(QStringLiteral("yyyy-MM-dd"));
}

// Closes the drawer that is open before making another, so `_endDrawer` refers to a single one.
void PlaybackPage::openEndDrawer(bool rateDrawer) {
  closeEndDrawer();
  _isRateDrawer = rateDrawer;
  QWidget* panel = nullptr;
  if (_isRateDrawer) {
    panel = new RateListDrawer(globalPlayRate, [this](double rate) { chooseRate(rate); });
  } else {
    // Copied into the drawer's function, so the drawer marks the lesson that was current when it
    // was opened.
    const QString current = _currentLesson ? _currentLesson->id.value_or(QString()) : QString();
    panel = new CourseListDrawer(
        _lessons, [current](const ScheduleModel& lesson) { return lesson.id.value_or(QString()) == current; },
        [this](const ScheduleModel& lesson) { chooseLesson(lesson); });
  }
  auto* drawer = new EndDrawer(panel, this);
  connect(drawer, &EndDrawer::closed, this, [this] {
    _isRateDrawer = false;
    rebuild();
  });
  _endDrawer = drawer;
  rebuild();
}

// Does nothing when no drawer is open; the QPointer is also null once the drawer has been deleted.
void PlaybackPage::closeEndDrawer() {
  if (EndDrawer* drawer = _endDrawer.data()) drawer->dismiss();
  _endDrawer = nullptr;
}

void PlaybackPage::resizeEvent(QResizeEvent*) { rebuild(); }

// Brings the widgets in line with the state. It also runs on each resize, which is how a turn of
// the screen is noticed.
void PlaybackPage::rebuild() {
  const bool landscape = isLandscape(this);
  _landscapeBack->setActive(landscape);
  const bool hasIdentity = _user && _user->selectUserEdu;
  const bool listed = !_isLoading && hasIdentity && !_lessons.empty();
  _scaffold.showState(landscape, _isLoading, listed, _playerView != nullptr);
  // The drawers belong to landscape, so turning to portrait dismisses an open one.
  if (!landscape) closeEndDrawer();

  _scaffold.keepPlayerView(_playerView, listed, landscape, [this](QWidget* parent) {
    // The view starts loading from its constructor with this lesson, day and speed, so no
    // `refresh` call follows here.
    auto* view = new PlayerViewWidget(_currentLesson, _dateMs, globalPlayRate, parent);
    connect(view, &PlayerViewWidget::courseDrawerRequested, this, [this] { openEndDrawer(false); });
    connect(view, &PlayerViewWidget::rateDrawerRequested, this, [this] { openEndDrawer(true); });
    return view;
  });
  _dayText->setText(dayHeaderText());
  _scaffold.showLessons(
      _lessons, [this](const ScheduleModel& lesson) { return classStateLabel(lesson, _currentLesson); },
      [this](const ScheduleModel& lesson) { chooseLesson(lesson); });
}

}  // namespace kelvo::lessons::vod
