/*
 * Turns the chosen day into a request, the answer into _lessons and those into cards. Day steps,
 * the calendar and the refresh event all pass through _onRefresh, whose answer arrives in
 * takeRecordedLessons. That raises _listVersion, which tells rebuild to make new cards; any other
 * rebuild keeps the cards and renews only their download state. Download events update matching
 * lessons and drive the banner. The lesson objects are shared with the cards, so a changed state
 * needs no new list.
 */
#include "course_select/playback/course_play_back.h"

#include "course_select/common/card_grid.h"
#include "course_select/common/empty_view.h"
#include "course_select/common/grid_columns.h"
#include "course_select/download/down_load.h"
#include "course_select/playback/day_texts.h"
#include "course_select/playback/download_banner.h"
#include "course_select/playback/lesson_card.h"
#include "core/net/load_failure.h"
#include "core/net/net_work_api_manager.h"
#include "core/services/clock.h"
#include "core/services/connectivity_monitor.h"
#include "core/startup/pages.h"
#include "core/startup/playback_desktop_argument.h"
#include "core/views/app_bar.h"
#include "core/views/asset_icons.h"
#include "core/views/custom_position_dialog.h"
#include "core/views/navigator.h"
#include "core/views/toast.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace kelvo::course_select {

namespace {

const QString tag = QStringLiteral("CoursePlayBack");

constexpr int calendarWidth = 252;
constexpr int calendarTop = 110;
constexpr int calendarMinHeight = 260;

QToolButton* arrowButton(const QString& asset, QWidget* parent) {
  auto* button = new QToolButton(parent);
  button->setIcon(AssetIcons::icon(asset));
  button->setIconSize(QSize(20, 20));
  button->setAutoRaise(true);
  button->setCursor(Qt::PointingHandCursor);
  return button;
}

}  // namespace

CoursePlayBack::CoursePlayBack(QWidget* parent)
    : QWidget(parent), _date(Clock::instance().now()), _calendarController(std::make_shared<CalendarController>()) {
  setObjectName(QStringLiteral("CoursePlayBack"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(30, 16, 30, 0);
  layout->setSpacing(16);

  auto* header = new QHBoxLayout;
  header->addStretch(1);
  _previous = arrowButton(QStringLiteral("assets/images/arrow_left.png"), this);
  _previous->setObjectName(QStringLiteral("previousDay"));
  connect(_previous, &QToolButton::clicked, this, &CoursePlayBack::previousDay);
  header->addWidget(_previous);
  _dateButton = new QPushButton(this);
  _dateButton->setObjectName(QStringLiteral("dateButton"));
  _dateButton->setFlat(true);
  _dateButton->setCursor(Qt::PointingHandCursor);
  _dateButton->setStyleSheet(QStringLiteral("QPushButton { color: #222222; font-size: 18px; font-weight: bold; "
                                            "border: none; padding: 0 12px; }"));
  connect(_dateButton, &QPushButton::clicked, this, &CoursePlayBack::showCalendar);
  header->addWidget(_dateButton);
  _next = arrowButton(QStringLiteral("assets/images/arrow_right.png"), this);
  _next->setObjectName(QStringLiteral("nextDay"));
  connect(_next, &QToolButton::clicked, this, &CoursePlayBack::nextDay);
  header->addWidget(_next);
  header->addStretch(1);
  layout->addLayout(header);

  _scroll = new QScrollArea(this);
  _scroll->setFrameShape(QFrame::NoFrame);
  _scroll->setWidgetResizable(true);
  _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  _scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
  _grid = new CardGrid([this] { return columns(); }, CardGrid::Shape{0, LessonCard::cardHeight});
  _scroll->setWidget(_grid);
  layout->addWidget(_scroll, 1);
  _empty = new EmptyView(QStringLiteral("暂无回放"), this);
  _empty->hide();
  layout->addWidget(_empty, 1);

  // The banner is a child outside the layout, so it lies over the grid. It is placed by its own
  // setShown and follow, and rebuild keeps it on top.
  _banner = new DownloadBanner(this);
  connect(_banner, &DownloadBanner::closeRequested, this, [this] { _banner->setShown(false); });

  _subscriptions.on(EventNames::courseRefresh, this, &CoursePlayBack::_onRefresh);
  _subscriptions.on(EventNames::download, this, &CoursePlayBack::_onDownload);
  _onRefresh();
  showHeaderDate();
  // If no answer has been taken yet, _loaded is false and this shows the blank grid instead of the
  // empty view.
  rebuild();
}

QString CoursePlayBack::headerText() const { return _dateButton->text(); }

int CoursePlayBack::columns() const { return playbackGridColumns(appConfigScreenWidth(this)); }

// The cast holds because the factory in rebuild hands the grid nothing but LessonCards.
std::vector<LessonCard*> CoursePlayBack::cards() const {
  std::vector<LessonCard*> shown;
  for (QWidget* card : _grid->cards()) shown.push_back(static_cast<LessonCard*>(card));
  return shown;
}

// isVisible() would also be false while the pane itself is off screen; isHidden() reports just the
// flag that rebuild sets.
bool CoursePlayBack::showsEmptyView() const { return !_empty->isHidden(); }

void CoursePlayBack::_onRefresh(const QVariant&) {
  QPointer<CoursePlayBack> self(this);
  // Captured with the request, because _date may have moved on before the answer comes; the
  // lessons must carry the day they were asked for.
  const QDate day = _date.date();
  NetWorkApiManager::getVodCourseList(dateTimeText(_date), UserRole::teacher)
      .then(qApp, [self, day](QFuture<CourseModel> answer) {
        if (self) self->takeRecordedLessons(answer, day);
      });
}

void CoursePlayBack::takeRecordedLessons(QFuture<CourseModel> answer, QDate day) {
  CourseModel model;
  try {
    model = answer.result();
  } catch (...) {
    // Counted as an answer: a pane that has nothing to list shows its empty
    // view, whether the request failed on its way (time-out, size cap, a
    // closed connection), the backend refused it or its reply could not be read.
    _loaded = true;
    // _lessons, _dayTimeText and _listVersion stay as they were, so cards already on show survive
    // a failed request.
    Toast::show(loadFailureText(std::current_exception(), tag, QStringLiteral("recorded lessons")));
    rebuild();
    return;
  }
  std::vector<std::shared_ptr<ScheduleModel>> lessons;
  // A reply without a list counts as an empty list. Null entries are dropped, so a card's index
  // counts the kept lessons only: from A, null, B the lesson B gets index 1.
  for (const std::optional<ScheduleModel>& lesson : model.list.value_or(std::vector<std::optional<ScheduleModel>>{})) {
    if (!lesson) continue;
    auto shown = std::make_shared<ScheduleModel>(*lesson);
    shown->dayText = lessonDayText(day);
    lessons.push_back(std::move(shown));
  }
  _lessons = std::move(lessons);
  // Kept as text because the playback page, the link request and the download all take it in that
  // form.
  _dayTimeText = model.time ? std::optional<QString>(QString::number(*model.time)) : std::nullopt;
  _banner->setShown(false);
  _loaded = true;
  // The lessons are new objects that know nothing of downloads begun from an earlier list, so the
  // state is put back before rebuild makes their cards.
  markRunningDownloads();
  // Without this step rebuild would keep the cards of the previous list.
  ++_listVersion;
  showHeaderDate();
  rebuild();
}

// Compares lesson values and not pointers, since a running task may hold a lesson object from an
// earlier list. It only sets the downloading state and never takes it back.
void CoursePlayBack::markRunningDownloads() {
  for (const DownloadTask& task : DownLoad::instance().downloadTasks()) {
    for (const std::shared_ptr<ScheduleModel>& lesson : _lessons) {
      if (task->lesson && *lesson == *task->lesson) lesson->downloadState = DownLoadState::downloading;
    }
  }
}

// Handles two kinds of event. A payload with a task passes that task's state on to the equal
// lessons and shows it in the banner; any other payload just marks the running downloads. A null
// task, or one without a lesson, changes nothing before the rebuild.
void CoursePlayBack::_onDownload(const QVariant& payload) {
  if (payload.canConvert<DownloadTask>()) {
    const DownloadTask task = payload.value<DownloadTask>();
    if (task && task->lesson) {
      for (const std::shared_ptr<ScheduleModel>& lesson : _lessons) {
        if (*lesson == *task->lesson) lesson->downloadState = task->lesson->downloadState;
      }
      _banner->setTask(task);
      // A banner that is already up slides out and comes back, so that a second result is noticed.
      // The wait equals the length of one slide, so the way down is over when showBannerAgain
      // starts the way up.
      if (_banner->isShown()) {
        _banner->setShown(false);
        QPointer<CoursePlayBack> self(this);
        Clock::instance().singleShot(std::chrono::milliseconds(DownloadBanner::slideMs), this, [self] {
          if (CoursePlayBack* pane = self.data()) pane->showBannerAgain();
        });
      } else {
        _banner->setShown(true);
      }
    }
  } else {
    // A start: the running task's lesson may be an equal lesson of a newer list.
    markRunningDownloads();
  }
  // The list version has not changed here, so this refreshes the existing cards and does not
  // replace them.
  rebuild();
}

void CoursePlayBack::showBannerAgain() {
  _banner->setShown(true);
  rebuild();
}

// addDays keeps the time of day: from 2024-3-3 14:05 the request goes out for 2024-3-2 14:05. The
// header changes at once, the cards when the answer is taken.
void CoursePlayBack::previousDay() {
  _date = _date.addDays(-1);
  _onRefresh();
  showHeaderDate();
}

void CoursePlayBack::nextDay() {
  // Compares days without their times, so today is the last day that can be reached. If today is
  // 2024-3-3, a step from 3-2 works and a step from 3-3 shows the toast.
  if (Clock::instance().now().date() > _date.date()) {
    _date = _date.addDays(1);
    _onRefresh();
    showHeaderDate();
  } else {
    Toast::show(QStringLiteral("最后一天"));
  }
}

void CoursePlayBack::showHeaderDate() { _dateButton->setText(headerDateText(_date.date())); }

void CoursePlayBack::showCalendar() {
  Navigator* navigator = Navigator::of(this);
  if (!navigator) return;
  // The popup is placed in the navigator's coordinates, so the button's corner is mapped there
  // first.
  const QRect text = QRect(_dateButton->mapTo(navigator, QPoint(0, 0)), _dateButton->size());
  RelativeRect place;
  // Centres the popup under the date: a button at x 400 that is 160 wide has its middle at 480,
  // and 480 - 126 puts the left edge at 354.
  place.left = text.left() + text.width() / 2.0 - calendarWidth / 2.0;
  place.top = calendarTop;
  CustomPositionOptions options;
  options.minHeight = calendarMinHeight;
  options.position = place;
  QPointer<CoursePlayBack> self(this);
  QPointer<Navigator> shownOn(navigator);
  // The calendar may still be open when the pane or the navigator is gone, so both are held weakly
  // and checked one by one.
  auto* calendar = new MyCalendar(_calendarController, _date.date(), [self, shownOn](QDate day) {
    if (Navigator* popupNavigator = shownOn.data()) popupNavigator->maybePop();
    if (CoursePlayBack* pane = self.data()) pane->daySelected(day);
  });
  auto* dialog = new CustomPositionDialog(calendar, BoxDecoration{Qt::white, QColor(0xE5, 0xE6, 0xEB), 8},
                                          calendarWidth, options);
  dialog->setObjectName(QStringLiteral("calendarPopup"));
  navigator->showDialog(dialog, true, [self](const QVariant&) {
    // However the popup closed, the calendar shows the pane's day next time.
    if (CoursePlayBack* pane = self.data()) pane->_calendarController->selectedDay = pane->_date.date();
  }, Qt::transparent);
}

// The request carries the first moment of the chosen day. The header's text follows when the
// answer is taken.
void CoursePlayBack::daySelected(QDate day) {
  _date = day.startOfDay();
  _onRefresh();
}

// The caller must have checked the index. Only the first device counts; a missing list, an empty
// one or a null first entry gives nullopt.
std::optional<QString> CoursePlayBack::deviceOf(int index) const {
  const ScheduleModel& lesson = *_lessons[size_t(index)];
  if (!lesson.device_sn || lesson.device_sn->empty() || !lesson.device_sn->front()) return std::nullopt;
  return lesson.device_sn->front()->url;
}

void CoursePlayBack::watch(int index) {
  if (index < 0 || index >= int(_lessons.size())) return;
  if (!ConnectivityMonitor::instance().isOnline()) {
    Toast::show(QStringLiteral("网络不可用"));
    return;
  }
  Navigator* navigator = Navigator::of(this);
  if (!navigator) return;
  // A list that came without a time passes an empty text on.
  const PlaybackDesktopArgument route{*_lessons[size_t(index)], _dayTimeText.value_or(QString()), index};
  navigator->push(Pages::make(PageId::PlaybackDesktop, QVariant::fromValue(route)));
}

void CoursePlayBack::copyLink(int index) {
  if (index < 0 || index >= int(_lessons.size())) return;
  const std::optional<QString> device = deviceOf(index);
  if (!device) {
    Toast::show(QStringLiteral("复制失败"));
    return;
  }
  // The continuation captures nothing of the pane, so the link still reaches the clipboard after
  // the user has moved to another pane. A failed request throws from result() before the clipboard
  // is touched.
  NetWorkApiManager::getVodUrl(_dayTimeText.value_or(QString()), _lessons[size_t(index)]->id.value_or(QString()), *device)
      .then(qApp, [](QFuture<QString> address) {
        try {
          const QString url = address.result();
          QGuiApplication::clipboard()->setText(url);
          Toast::show(QStringLiteral("复制成功"));
        } catch (...) {
          Toast::show(QStringLiteral("复制失败"));
        }
      });
}

void CoursePlayBack::download(int index) {
  if (index < 0 || index >= int(_lessons.size())) return;
  // Hands over the shared lesson object of the list, not a fresh copy.
  DownLoad::instance().addTask(_lessons[size_t(index)], _dayTimeText.value_or(QString()));
}

void CoursePlayBack::rebuild() {
  const bool empty = _lessons.empty() && _loaded;
  _empty->setVisible(empty);
  _scroll->setVisible(!empty);
  // _builtVersion starts at -1 and _listVersion at 0, so the first call fills the grid even before
  // an answer.
  if (_builtVersion != _listVersion) {
    _builtVersion = _listVersion;
    // The grid makes cards as they come near the view, possibly long after this call, so the
    // factory holds its own copy of the list. Only the pointers are copied, so state changes made
    // in _onDownload still reach these lessons.
    auto lessons = std::make_shared<const std::vector<std::shared_ptr<ScheduleModel>>>(_lessons);
    _grid->setCards(int(lessons->size()), [this, lessons](int index) -> QWidget* {
      auto* card = new LessonCard((*lessons)[size_t(index)], index);
      connect(card, &LessonCard::watchRequested, this, [this, index] { watch(index); });
      connect(card, &LessonCard::copyRequested, this, [this, index] { copyLink(index); });
      connect(card, &LessonCard::downloadRequested, this, [this, index] { download(index); });
      return card;
    });
  } else {
    for (LessonCard* card : cards()) card->refreshDownloadState();
  }
  _banner->raise();
}

// The banner is not in the layout and must be moved by hand. The rebuild finds the list version
// unchanged and makes no new cards.
void CoursePlayBack::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  _banner->follow();
  rebuild();
}

}  // namespace kelvo::course_select
