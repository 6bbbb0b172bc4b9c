/*
 * Keeps a list of lessons up to date by polling and shows it as rows or as an empty view. The
 * constructor, the courseRefresh event and the timer all enter through _onRefresh, whose answer
 * goes to takeLessons and from there to rebuild. Two counters link the last steps: _listVersion
 * rises with each list received, and _builtVersion records which one the rows were made from. A
 * failed request leaves both the list and its version as they were.
 */
#include "course_select/timetable/course_time_table.h"

#include "course_select/common/card_grid.h"
#include "course_select/common/classroom_opener.h"
#include "course_select/common/empty_view.h"
#include "course_select/timetable/time_table_row.h"
#include "core/net/load_failure.h"
#include "core/net/net_work_api_manager.h"
#include "core/services/clock.h"
#include "core/user/user_manager.h"
#include "core/views/toast.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace kelvo::course_select {

namespace {

const QString tag = QStringLiteral("CourseTimeTable");

// Indexed by the weekday number, Monday 1 to Sunday 7.
const QStringList weekdayNames = {QStringLiteral(" "),      QStringLiteral("星期一"), QStringLiteral("星期二"),
                                  QStringLiteral("星期三"), QStringLiteral("星期四"), QStringLiteral("星期五"),
                                  QStringLiteral("星期六"), QStringLiteral("星期日")};

}  // namespace

CourseTimeTable::CourseTimeTable(QWidget* parent)
    : QWidget(parent), _userInfo(UserManager::instance().userInfo()), _date(Clock::instance().now()),
      _timer(Clock::instance().createTimer()) {
  setObjectName(QStringLiteral("CourseTimeTable"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(30, 20, 30, 0);
  layout->setSpacing(16);
  _header = new QLabel(headerText(), this);
  _header->setObjectName(QStringLiteral("timetableHeader"));
  _header->setStyleSheet(QStringLiteral("color: #222222; font-size: 18px; font-weight: bold;"));
  layout->addWidget(_header);

  _scroll = new QScrollArea(this);
  _scroll->setFrameShape(QFrame::NoFrame);
  _scroll->setWidgetResizable(true);
  _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  _scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
  _list = new CardGrid([] { return 1; }, CardGrid::Shape{0, TimeTableRow::rowHeight, 0});
  _scroll->setWidget(_list);
  layout->addWidget(_scroll, 1);
  _empty = new EmptyView(QStringLiteral("今天暂无课程，休息一下吧"), this);
  _empty->hide();
  layout->addWidget(_empty, 1);

  _onRefresh();
  _subscriptions.on(EventNames::courseRefresh, this, &CourseTimeTable::_onRefresh);
  _timer->setCallback([this] { _onRefresh(); });
  _timer->start(refreshPeriod);
  // _builtVersion starts at -1 and _listVersion at 0, so this first call sets up the list even
  // without lessons. As long as _loaded is false the empty view stays hidden, so the pane does not
  // claim a free day before an answer.
  rebuild();
}

// The timer's callback holds a bare this, so it must not fire once the pane is going. The
// destructor also has to be defined here, since the header only declares Timer and unique_ptr
// needs the full type to delete it.
CourseTimeTable::~CourseTimeTable() { _timer->stop(); }

QString CourseTimeTable::headerText() const {
  const QDate day = _date.date();
  return QStringLiteral("%1月%2日").arg(day.month()).arg(day.day()) + weekdayNames.value(day.dayOfWeek());
}

// isHidden tells whether the view itself was hidden; isVisible would also be false while the
// window around it is not shown.
bool CourseTimeTable::showsEmptyView() const { return !_empty->isHidden(); }

std::vector<TimeTableRow*> CourseTimeTable::rows() const {
  std::vector<TimeTableRow*> made;
  // The cast relies on rebuild, whose maker function creates nothing but TimeTableRow objects.
  for (QWidget* row : _list->cards()) made.push_back(static_cast<TimeTableRow*>(row));
  return made;
}

// The request can outlast the pane. The continuation is tied to qApp, which brings it to the main
// thread, and the QPointer turns null when the pane is deleted, so a late answer is dropped.
void CourseTimeTable::_onRefresh(const QVariant&) {
  QPointer<CourseTimeTable> self(this);
  NetWorkApiManager::getMyCourseList(UserRole::teacher)
      .then(qApp, [self](QFuture<std::vector<std::optional<ScheduleModel>>> answer) {
        if (self) self->takeLessons(answer);
      });
}

// Collects into a local list first, because result() rethrows a failed request's exception: the
// old lessons are replaced only after the whole answer has been read. Empty entries are left out,
// so A, none, B becomes A, B.
void CourseTimeTable::takeLessons(QFuture<std::vector<std::optional<ScheduleModel>>> answer) {
  std::vector<ScheduleModel> lessons;
  try {
    for (const std::optional<ScheduleModel>& lesson : answer.result()) {
      if (lesson) lessons.push_back(*lesson);
    }
  } catch (...) {
    // Counted as an answer: a pane that has nothing to list shows its empty
    // view, whether the request failed on its way (time-out, size cap, a
    // closed connection), the backend refused it or its reply could not be read.
    _loaded = true;
    Toast::show(loadFailureText(std::current_exception(), tag, QStringLiteral("timetable")));
    rebuild();
    return;
  }
  _lessons = std::move(lessons);
  ++_listVersion;
  _loaded = true;
  rebuild();
}

// Visibility is set before the version check because a failure can change _loaded without a new
// list. The check then keeps resizes and failures from remaking the rows, while each successful
// answer remakes them, even with equal content.
void CourseTimeTable::rebuild() {
  const bool empty = _lessons.empty() && _loaded;
  _empty->setVisible(empty);
  _scroll->setVisible(!empty);
  if (_builtVersion == _listVersion) return;
  _builtVersion = _listVersion;
  // The maker function may be called after this method has returned, so it shares ownership of a
  // fixed copy; _lessons can be replaced meanwhile without upsetting the indexes. Each connection
  // in turn holds a copy of its own lesson.
  auto lessons = std::make_shared<const std::vector<ScheduleModel>>(_lessons);
  _list->setCards(int(lessons->size()), [this, lessons](int index) -> QWidget* {
    const ScheduleModel& lesson = (*lessons)[size_t(index)];
    auto* row = new TimeTableRow(lesson);
    connect(row, &TimeTableRow::classRequested, this, [this, lesson] { openClassroomFor(lesson); });
    return row;
  });
}

void CourseTimeTable::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  rebuild();
}

// Without a user or a selected identity, the school and teacher fields keep the defaults of an
// empty UserEdu. The classroom gets the course's name, not the lesson name that the row shows.
void CourseTimeTable::openClassroomFor(const ScheduleModel& lesson) {
  const UserEdu identity = _userInfo && _userInfo->selectUserEdu ? *_userInfo->selectUserEdu : UserEdu{};
  TCourse course;
  course.school_id = identity.schoolId;
  course.teacher_number = identity.teacherNumber;
  course.course_id = lesson.course_id;
  course.name = lesson.course_name;
  course.introduction = lesson.introduction;
  openClassroom(this, course);
}

}  // namespace kelvo::course_select
