/*
 * Polls the course list and turns each answer into a current lesson, a player view and attendance
 * reports. runRefresh fetches, refreshPlayer picks the lesson and steers player and reporting, and
 * rebuild brings the widgets in line with the stored state. The liveStart event forces a reload
 * and restarts the poll; liveStop ends player, poll and reports and raises a counter that voids an
 * answer still on its way.
 */
#include "lessons/mobile/live/live_page.h"

#include "lessons/common/course_list_drawer.h"
#include "core/services/screen_orientation.h"
#include "lessons/mobile/end_drawer.h"
#include "lessons/mobile/landscape_back.h"
#include "core/net/load_failure.h"
#include "core/net/net_work_api_manager.h"
#include "core/services/clock.h"
#include "core/user/user_manager.h"
#include "core/views/toast.h"

#include <QLabel>
#include <cstdio>

namespace kelvo::lessons::live {

namespace {

constexpr qint64 beingTaught = 6;
constexpr qint64 ended = 7;
constexpr std::chrono::seconds refreshPeriod{10};
constexpr std::chrono::seconds reportPeriod{10};

// A missing status becomes 0 and, like any number other than 6 and 7, gets the last label.
StateLabel classStateLabel(const ScheduleModel& lesson) {
  const qint64 status = lesson.course_session_status.value_or(0);
  if (status == ended) return {QStringLiteral("已结束"), QColor(0x99, 0x99, 0x99), QColor(0xF0, 0xF0, 0xF0)};
  if (status == beingTaught) return {QStringLiteral("上课中"), QColor(0x2B, 0xA4, 0x71), QColor(0xE3, 0xF6, 0xEC)};
  return {QStringLiteral("未开始"), QColor(0xFF, 0x8A, 0x00), QColor(0xFF, 0xF1, 0xE0)};
}

// A lesson without pull_flow_url and one whose flv_url is absent both give nullopt, and the player
// then turns to the lesson's devices.
std::optional<QString> flvUrlOf(const ScheduleModel& lesson) {
  return lesson.pull_flow_url ? lesson.pull_flow_url->flv_url : std::nullopt;
}

}  // namespace

LivePage::LivePage(QWidget* parent)
    : QWidget(parent),
      _scaffold(this, QStringLiteral("assets/images/empty_course.png"), QStringLiteral("今日暂无直播")) {
  setObjectName(QStringLiteral("LivePage"));
  auto* header = new QLabel(QStringLiteral("今日直播课"), _scaffold.listed());
  header->setStyleSheet(QStringLiteral("color: #333333; font-size: 15px; font-weight: 600; padding: 10px 12px;"));
  _scaffold.setListHeader(header);
  _scaffold.setPullToRefresh([this] { return onRefresh(); });

  // This must be set before the first rebuild, which dereferences it, and onRefresh below can
  // already reach rebuild when there is no user. The callback reads the open state first because
  // closing clears the drawer pointer.
  _landscapeBack = new LandscapeBack(this, [this] {
    const bool open = _drawer && _drawer->isVisible();
    closeCourseDrawer();
    return open;
  });
  requestPortrait(this);
  _events.on(EventNames::logout, this, &LivePage::listenEventLogout);
  _events.on(EventNames::liveStart, this, &LivePage::listenEventStart);
  _events.on(EventNames::liveStop, this, &LivePage::listenEventStop);
  onRefresh(true);
  startTimer();
  rebuild();
}

LivePage::~LivePage() {
  // Both calls run while the members still exist, so reporting in progress still gets its closing
  // report.
  cancelTimer();
  cancelReport();
}

QFuture<void> LivePage::onRefresh(bool isForceRefreshPlayer, bool isShowTost) {
  return runRefresh(isForceRefreshPlayer, isShowTost);
}

Co<void> LivePage::runRefresh(bool isForceRefreshPlayer, bool isShowTost) {
  QPointer<LivePage> self(this);
  // Taken before the await for comparison after it: started at 3, with one liveStop raising the
  // counter to 4, the answer is dropped.
  const int stops = _stops;
  _user = UserManager::instance().userInfo();
  if (!_user || !_user->selectUserEdu) {
    _isLoading = false;
    rebuild();
    co_return;
  }
  try {
    const auto answer = co_await NetWorkApiManager::getMyCourseList();
    // A reload that was under way when the tab was left would start the player
    // and the attendance reports again behind the user's back.
    if (!self || stops != _stops) co_return;
    // The old lessons are cleared only once an answer is there, so they stay listed during a
    // reload and after a failed one.
    _lessons.clear();
    for (const auto& lesson : answer) {
      if (lesson) _lessons.push_back(*lesson);
    }
    refreshPlayer(isForceRefreshPlayer);
  } catch (...) {
    // Also a reply that cannot be read: the tab must leave its spinner.
    const QString text = loadFailureText(std::current_exception(), QStringLiteral("LessonPages"), QStringLiteral("live lessons"));
    if (!self) co_return;
    _isLoading = false;
    rebuild();
    if (isShowTost) Toast::show(text);
  }
}

void LivePage::refreshPlayer(bool force) {
  _currentLesson.reset();
  for (const ScheduleModel& lesson : _lessons) {
    // There is no break, so the last match wins: statuses 6, 7, 6 select the third lesson. An
    // absent status never matches.
    if (lesson.course_session_status == beingTaught) _currentLesson = lesson;
  }
  PlayerViewWidget* view = _playerView.data();
  if (!view) {
    // These are kept for the rebuild at the end, which creates the view from them if there are
    // lessons. Reporting waits for a later reload that finds the view in place.
    _viewDevices = _currentLesson ? _currentLesson->device_sn : std::nullopt;
    _viewUrl = _currentLesson ? flvUrlOf(*_currentLesson) : std::nullopt;
    cancelReport();
  } else if (!_currentLesson) {
    view->refresh(std::nullopt, std::nullopt, std::nullopt, force);
    cancelReport();
  } else {
    const std::optional<QString> url = flvUrlOf(*_currentLesson);
    view->refresh(url, std::nullopt, _currentLesson->device_sn, force);
    // What the view holds when its refresh returns, before any backend answer.
    if (!view->playInfo()) {
      // A url is enough to report on. A device lesson needs play information first, so until that
      // is stored reporting stays off, and a later reload takes it up.
      if (!url) {
        cancelReport();
      } else {
        timerReportStart();
      }
    } else {
      timerReportStart();
    }
  }
  _isLoading = false;
  rebuild();
}

void LivePage::startTimer() {
  cancelTimer();
  _refreshTimer = Clock::instance().createTimer();
  // Periodic reloads neither force the player to restart nor show a message when they fail.
  _refreshTimer->setCallback([this] { onRefresh(false, false); });
  _refreshTimer->start(refreshPeriod);
}

void LivePage::cancelTimer() {
  if (_refreshTimer) _refreshTimer->stop();
  _refreshTimer.reset();
}

void LivePage::timerReportStart() {
  // Reloads call this repeatedly while a lesson plays; without the guard each would send an extra
  // report at once and start the period anew.
  if (isReporting()) return;
  report();
  _reportTimer = Clock::instance().createTimer();
  _reportTimer->setCallback([this] { report(); });
  _reportTimer->start(reportPeriod);
}

void LivePage::cancelReport() {
  if (!isReporting()) return;
  _reportTimer->stop();
  _reportTimer.reset();
  // The closing report carries 2 where the running ones carry 1. The guard above keeps a repeated
  // call from sending it twice.
  if (_reportedLesson) sendReport(*_reportedLesson, 2);
  _reportedLesson.reset();
}

void LivePage::report(qint64 eof) {
  if (!_currentLesson) return;
  _reportedLesson = _currentLesson;
  sendReport(*_currentLesson, eof);
}

void LivePage::sendReport(const ScheduleModel& lesson, qint64 eof) {
  // Nothing is sent without a user and a selected edu; ids missing from the models go out as empty
  // strings.
  if (!_user || !_user->selectUserEdu) return;
  const UserEdu& edu = *_user->selectUserEdu;
  NetWorkApiManager::userReport(lesson.id.value_or(QString()), lesson.course_id.value_or(QString()), eof,
                                _user->userTarn.nid.value_or(QString()), edu.schoolId.value_or(QString()),
                                edu.id.value_or(QString()));
}

void LivePage::listenEventLogout(const QVariant&) {
  // An empty list makes rebuild delete the player view in portrait, and its destructor stops the
  // player; in landscape the view stays.
  _lessons.clear();
  _viewDevices.reset();
  rebuild();
}

void LivePage::listenEventStart(const QVariant&) {
  std::printf("listenEventStart\n");
  onRefresh(true, true);
  startTimer();
}

void LivePage::listenEventStop(const QVariant&) {
  ++_stops;
  PlayerViewWidget* view = _playerView.data();
  if (view && view->controller() && !view->controller()->disposed()) view->stopPlayer();
  cancelTimer();
  cancelReport();
}

void LivePage::openCourseDrawer() {
  closeCourseDrawer();
  auto* panel = new CourseListDrawer(
      _lessons, [](const ScheduleModel& lesson) { return lesson.course_session_status == beingTaught; }, nullptr);
  // The drawer takes the panel as its child and belongs to this page, so neither is deleted here.
  _drawer = new EndDrawer(panel, this);
}

void LivePage::closeCourseDrawer() {
  if (EndDrawer* drawer = _drawer.data()) drawer->dismiss();
  _drawer = nullptr;
}

void LivePage::resizeEvent(QResizeEvent*) { rebuild(); }

// Runs on each resize as well as after state changes, so it has to stand repetition: the player
// view is kept if present, while the cards are made anew each time.
void LivePage::rebuild() {
  const bool landscape = isLandscape(this);
  _landscapeBack->setActive(landscape);
  const bool listed = !_isLoading && _user && _user->selectUserEdu && !_lessons.empty();
  _scaffold.showState(landscape, _isLoading, listed, _playerView != nullptr);
  if (!landscape) closeCourseDrawer();

  // The builder runs only when lessons are listed and no view exists. Later changes of url or
  // devices reach the view through its refresh.
  _scaffold.keepPlayerView(_playerView, listed, landscape, [this](QWidget* parent) {
    auto* view = new PlayerViewWidget(_viewDevices, _viewUrl, parent);
    connect(view, &PlayerViewWidget::courseDrawerRequested, this, &LivePage::openCourseDrawer);
    return view;
  });
  _scaffold.showLessons(_lessons, classStateLabel, nullptr);
}

}  // namespace kelvo::lessons::live
