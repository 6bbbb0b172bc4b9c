/*
 * Shows one day's recorded lessons below a player. A refresh loads the list for _dateMs, settles
 * the current lesson and passes it to the player; rebuild then derives the whole layout from the
 * loading flag, the user's identity, the lessons and the orientation, so code that changes this
 * state calls it afterwards. Upright, the page shows the player, the day and the list; in
 * landscape the player stands alone and the choices move into a drawer. After a login the list is
 * loaded when the vodRefresh event follows, not by the login itself.
 */
#include "mobile/vod/playback_page.h"

#include "common/course_list_cell.h"
#include "common/course_list_drawer.h"
#include "common/loading_spinner.h"
#include "mobile/screen_orientation.h"
#include "mobile/vod/global_play_rate.h"
#include "mobile/vod/rate_list_drawer.h"
#include "net/net_work_api_manager.h"
#include "net/response_data.h"
#include "services/clock.h"
#include "user/user_manager.h"
#include "views/app_bar.h"
#include "views/navigator.h"
#include "views/toast.h"
#include "views/asset_icons.h"

#include <QCalendarWidget>
#include <QTextCharFormat>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace kelvo::lessons::vod {

namespace {

// Matched by id, so the mark holds for the fresh copies that a reload puts into _lessons.
StateLabel classStateLabel(const ScheduleModel& lesson, const std::optional<ScheduleModel>& current) {
  if (current && lesson.id == current->id) return {QStringLiteral("播放中"), QColor(0x2B, 0xA4, 0x71), QColor(0xE3, 0xF6, 0xEC)};
  return {QStringLiteral("看回放"), QColor(0x16, 0x77, 0xFF), QColor(0xE6, 0xF0, 0xFF)};
}

}  // namespace

PlaybackPage::PlaybackPage(QWidget* parent) : QWidget(parent), _dateMs(Clock::instance().msecsSinceEpoch()) {
  setObjectName(QStringLiteral("PlaybackPage"));
  setAutoFillBackground(true);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, QColor(0xF5, 0xF6, 0xF8));
  setPalette(palette);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  _appBar = appConfigAppbar(this, QStringLiteral("我的课程"), false);
  column->addWidget(_appBar);
  _loading = new LoadingSpinner(this, std::chrono::milliseconds(1000), QColor(0x16, 0x77, 0xFF));
  _loading->setFixedSize(40, 40);
  column->addWidget(_loading, 0, Qt::AlignCenter);

  _listed = new QWidget(this);
  _listedColumn = new QVBoxLayout(_listed);
  _listedColumn->setContentsMargins(0, 0, 0, 0);
  _listedColumn->setSpacing(0);
  auto* header = new QWidget(_listed);
  auto* headerRow = new QHBoxLayout(header);
  _dayText = new QLabel(header);
  _dayText->setStyleSheet(QStringLiteral("color: #333333; font-size: 15px; font-weight: 600;"));
  auto* dayButton = new QPushButton(header);
  dayButton->setFlat(true);
  dayButton->setIcon(AssetIcons::icon(QStringLiteral("assets/images/icon_calendar.png"), QColor(0x16, 0x77, 0xFF)));
  connect(dayButton, &QPushButton::clicked, this, &PlaybackPage::openCalendar);
  headerRow->addWidget(_dayText);
  headerRow->addWidget(dayButton);
  headerRow->addStretch(1);
  _listedColumn->addWidget(header);
  _scroll = new QScrollArea(_listed);
  _scroll->setWidgetResizable(true);
  _scroll->setFrameShape(QFrame::NoFrame);
  _listedColumn->addWidget(_scroll, 1);
  column->addWidget(_listed, 1);

  _empty = new QWidget(this);
  auto* emptyColumn = new QVBoxLayout(_empty);
  emptyColumn->addStretch(1);
  auto* image = new QLabel(_empty);
  image->setPixmap(AssetIcons::pixmap(QStringLiteral("assets/images/empty_vod_course.png"), QSize(96, 96)));
  image->setAlignment(Qt::AlignCenter);
  emptyColumn->addWidget(image);
  auto* emptyText = new QLabel(QStringLiteral("该日暂无课程"), _empty);
  emptyText->setAlignment(Qt::AlignCenter);
  emptyText->setStyleSheet(QStringLiteral("color: #666666; font-size: 20px;"));
  emptyColumn->addWidget(emptyText);
  auto* other = new QPushButton(QStringLiteral("查看其他日期"), _empty);
  connect(other, &QPushButton::clicked, this, &PlaybackPage::openCalendar);
  emptyColumn->addWidget(other, 0, Qt::AlignCenter);
  emptyColumn->addStretch(2);
  column->addWidget(_empty, 1);

  requestPortrait(this);
  _events.on(EventNames::login, this, &PlaybackPage::listenEventLogin);
  _events.on(EventNames::logout, this, &PlaybackPage::listenEventLogout);
  _events.on(EventNames::vodRefresh, this, &PlaybackPage::listenEventVodRefresh);
  // Comes after the widgets are made: without an identity the refresh reaches rebuild with no
  // network reply, and rebuild uses them.
  onRefresh(false);
  rebuild();
}

QFuture<void> PlaybackPage::onRefresh(bool isSameDay, bool isShowTost) { return runRefresh(isSameDay, isShowTost); }

// With isSameDay the current lesson stays; otherwise the first of the new list takes its place.
// Failures are shown to the user only with isShowTost.
Co<void> PlaybackPage::runRefresh(bool isSameDay, bool isShowTost) {
  // The page can be deleted while the request runs, so this is checked after the wait, on success
  // and on failure, before a member is touched.
  QPointer<PlaybackPage> self(this);
  _user = UserManager::instance().userInfo();
  if (!_user || !_user->selectUserEdu) {
    _isLoading = false;
    rebuild();
    co_return;
  }
  try {
    // The request takes seconds as text: 1683129600000 ms goes out as "1683129600".
    const CourseModel day = co_await NetWorkApiManager::getVodCourseList(QString::number(_dateMs / 1000));
    if (!self) co_return;
    _lessons.clear();
    if (day.list) {
      for (const auto& lesson : *day.list) {
        if (lesson) _lessons.push_back(*lesson);
      }
    }
    if (!isSameDay && !_lessons.empty()) _currentLesson = _lessons.front();
    refreshPlayer(_currentLesson);
  } catch (const ResponseData& error) {
    // The lessons loaded before are left in place; a failure just ends the loading state.
    if (!self) co_return;
    _isLoading = false;
    rebuild();
    if (isShowTost) Toast::show(error.msg);
  }
}

// On the first load there is no player yet, so this only ends the loading state, and rebuild then
// makes a player from _currentLesson. An existing player is refreshed with the lesson's first
// device, and left as it is when the lesson has none.
void PlaybackPage::refreshPlayer(const std::optional<ScheduleModel>& lesson) {
  PlayerViewWidget* view = _playerView.data();
  if (view && lesson && lesson->device_sn && !lesson->device_sn->empty() && lesson->device_sn->front()) {
    view->refresh(_dateMs, globalPlayRate, *lesson, *lesson->device_sn->front());
  }
  _isLoading = false;
  rebuild();
}

void PlaybackPage::chooseLesson(const ScheduleModel& lesson) {
  _currentLesson = lesson;
  refreshPlayer(lesson);
}

void PlaybackPage::chooseRate(double rate) {
  // Kept even when no controller exists yet: the next player and the next refresh take their speed
  // from it.
  globalPlayRate = rate;
  PlayerViewWidget* view = _playerView.data();
  if (view && view->controller()) view->controller()->setPlayRate(rate);
}

void PlaybackPage::chooseDay(const QDate& day) {
  // Midnight in local time, the first moment of the chosen day.
  _dateMs = QDateTime(day, QTime(0, 0)).toMSecsSinceEpoch();
  const bool hadLessons = !_lessons.empty();
  onRefresh(false, true);
  if (hadLessons) _scroll->verticalScrollBar()->setValue(0);
}

void PlaybackPage::openCalendar() {
  Navigator* navigator = Navigator::of(this);
  if (!navigator) return;
  auto* sheet = new QWidget;
  auto* column = new QVBoxLayout(sheet);
  auto* calendar = new QCalendarWidget(sheet);
  calendar->setLocale(QLocale(QStringLiteral("zh_CN")));
  calendar->setFirstDayOfWeek(Qt::Monday);
  calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
  calendar->setMaximumDate(Clock::instance().now().date());
  calendar->setSelectedDate(QDateTime::fromMSecsSinceEpoch(_dateMs).date());
  // Qt draws Saturday and Sunday in red by default; this format gives them dark grey.
  QTextCharFormat plain;
  plain.setForeground(QColor(0x33, 0x33, 0x33));
  calendar->setWeekdayTextFormat(Qt::Saturday, plain);
  calendar->setWeekdayTextFormat(Qt::Sunday, plain);
  column->addWidget(calendar);
  sheet->setAutoFillBackground(true);
  sheet->setFixedHeight(320);
  connect(calendar, &QCalendarWidget::clicked, this, [this, navigator = QPointer<Navigator>(navigator)](const QDate& day) {
    if (navigator) navigator->pop();
    chooseDay(day);
  });
  navigator->showDialog(sheet, true);
}

// Empties the page, shows the spinner and leaves a mark; listenEventVodRefresh does the loading.
void PlaybackPage::listenEventLogin(const QVariant&) {
  _lessons.clear();
  _isLoading = true;
  rebuild();
  _isRefreshPending = true;
}

void PlaybackPage::listenEventLogout(const QVariant&) {
  _lessons.clear();
  rebuild();
  // Looked up after rebuild, which deletes the player upright but keeps it in landscape, where it
  // still has to be stopped.
  if (PlayerViewWidget* view = _playerView.data()) view->stopPlayer();
}

void PlaybackPage::listenEventVodRefresh(const QVariant&) {
  // Without a login before it the event does nothing, and one login allows one reload, which also
  // returns to today.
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

void PlaybackPage::openEndDrawer(bool rateDrawer) {
  closeEndDrawer();
  // Set after closeEndDrawer, which puts it back to false.
  _isRateDrawer = rateDrawer;
  QWidget* drawer = nullptr;
  if (_isRateDrawer) {
    drawer = new RateListDrawer(globalPlayRate, [this](double rate) { chooseRate(rate); }, this);
  } else {
    const QString current = _currentLesson ? _currentLesson->id.value_or(QString()) : QString();
    drawer = new CourseListDrawer(
        _lessons, [current](const ScheduleModel& lesson) { return lesson.id.value_or(QString()) == current; },
        [this](const ScheduleModel& lesson) { chooseLesson(lesson); }, this);
  }
  // Flush with the right edge: a drawer 280 wide on a page 844 wide starts at x = 564.
  drawer->setGeometry(width() - drawer->width(), 0, drawer->width(), height());
  drawer->show();
  drawer->raise();
  _endDrawer = drawer;
}

void PlaybackPage::closeEndDrawer() {
  delete _endDrawer;
  _isRateDrawer = false;
}

// Turning the phone arrives as a resize, so the change between the two layouts happens here.
void PlaybackPage::resizeEvent(QResizeEvent*) { rebuild(); }

void PlaybackPage::rebuild() {
  const bool landscape = isLandscape(this);
  const bool hasIdentity = _user && _user->selectUserEdu;
  const bool listed = !_isLoading && hasIdentity && !_lessons.empty();
  _appBar->setVisible(!landscape);
  _loading->setVisible(_isLoading && !landscape);
  // In landscape an existing player keeps this area visible even while the list is empty, so full
  // screen survives a reload.
  _listed->setVisible(listed || (landscape && _playerView));
  _empty->setVisible(!_isLoading && !listed && !landscape);
  if (!landscape) closeEndDrawer();

  PlayerViewWidget* view = _playerView.data();
  if (listed && !view) {
    view = new PlayerViewWidget(_currentLesson, _dateMs, globalPlayRate, _listed);
    connect(view, &PlayerViewWidget::courseDrawerRequested, this, [this] { openEndDrawer(false); });
    connect(view, &PlayerViewWidget::rateDrawerRequested, this, [this] { openEndDrawer(true); });
    // Index 0 puts the player above the day header and the list.
    _listedColumn->insertWidget(0, view);
    _playerView = view;
  } else if (!listed && !landscape && view) {
    delete view;
    view = nullptr;
  }
  if (view) view->setFixedHeight(landscape ? height() : view->heightForWidth(width()));
  // Item 0 is the player when there is one; the items after it hide in landscape and come back
  // upright.
  for (int i = 1; i < _listedColumn->count(); ++i) {
    if (QWidget* part = _listedColumn->itemAt(i)->widget()) part->setVisible(!landscape);
  }
  _dayText->setText(dayHeaderText());

  auto* list = new QWidget;
  auto* rows = new QVBoxLayout(list);
  rows->setContentsMargins(0, 0, 0, 0);
  rows->setSpacing(0);
  for (size_t i = 0; i < _lessons.size(); ++i) {
    const ScheduleModel lesson = _lessons[i];
    rows->addWidget(new CourseListCell(lesson, int(i), classStateLabel(lesson, _currentLesson),
                                       [this, lesson] { chooseLesson(lesson); }, list));
  }
  rows->addStretch(1);
  // setWidget deletes the old list and sends the scroll bar to 0, so the place is read first and
  // set again afterwards; the bar limits it to the new list's range.
  const int scrolled = _scroll->verticalScrollBar()->value();
  _scroll->setWidget(list);
  _scroll->verticalScrollBar()->setValue(scrolled);
}

}  // namespace kelvo::lessons::vod
