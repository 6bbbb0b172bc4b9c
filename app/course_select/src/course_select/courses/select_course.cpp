/*
 * Asks the backend for the courses of the identity read at construction and shows them as a lazily
 * filled grid of cards, or an empty view. Construction and the courseRefresh event both start a
 * request, whose answer takeCourses stores before calling rebuild. Every answer and resize goes
 * through rebuild, which refills the grid only when _listVersion has moved past _builtVersion. A
 * card's lesson button starts a second request, and its answer opens the dialog through the pane's
 * navigator.
 */
#include "course_select/courses/select_course.h"

#include "course_select/common/card_grid.h"
#include "course_select/common/classroom_opener.h"
#include "course_select/common/empty_view.h"
#include "course_select/common/grid_columns.h"
#include "course_select/courses/course_item.h"
#include "course_select/courses/lesson_dialog.h"
#include "core/net/load_failure.h"
#include "core/net/net_work_api_manager.h"
#include "core/services/utils.h"
#include "core/user/user_manager.h"
#include "core/views/custom_position_dialog.h"
#include "core/views/navigator.h"
#include "core/views/toast.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace kelvo::course_select {

namespace {
const QString tag = QStringLiteral("SelectCourse");
}

SelectCourse::SelectCourse(QWidget* parent) : QWidget(parent), _userInfo(UserManager::instance().userInfo()) {
  setObjectName(QStringLiteral("SelectCourse"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(30, 20, 30, 0);
  layout->setSpacing(16);
  auto* title = new QLabel(QStringLiteral("本学期课程"), this);
  title->setStyleSheet(QStringLiteral("color: #222222; font-size: 18px; font-weight: bold;"));
  layout->addWidget(title);

  _scroll = new QScrollArea(this);
  _scroll->setFrameShape(QFrame::NoFrame);
  _scroll->setWidgetResizable(true);
  _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  _scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
  // The grid asks for its column count through this function, so the count follows the context
  // width without new cards being set. The cast keeps the width-to-height ratio a floating-point
  // division.
  _grid = new CardGrid([this] { return columns(); }, CardGrid::Shape{double(CourseItem::designWidth) / CourseItem::designHeight, 0});
  _scroll->setWidget(_grid);
  layout->addWidget(_scroll, 1);
  _empty = new EmptyView(QStringLiteral("暂无课程"), this);
  _empty->hide();
  layout->addWidget(_empty, 1);

  _subscriptions.on(EventNames::courseRefresh, this, &SelectCourse::_onRefresh);
  _onRefresh();
  // This first build runs before any answer: _loaded is false, so the empty view stays hidden, and
  // version 0 against -1 gives the grid a list of zero cards.
  rebuild();
}

int SelectCourse::columns() const { return courseGridColumns(Utils::getContextSize(this).width()); }

std::vector<CourseItem*> SelectCourse::cards() const {
  std::vector<CourseItem*> items;
  // The cast holds because the builder given to setCards in rebuild makes nothing but CourseItem.
  for (QWidget* card : _grid->cards()) items.push_back(static_cast<CourseItem*>(card));
  return items;
}

// isHidden reads the pane's own choice; isVisible would also be false while the window is not yet
// shown.
bool SelectCourse::showsEmptyView() const { return !_empty->isHidden(); }

void SelectCourse::_onRefresh(const QVariant&) {
  const UserEdu identity = _userInfo && _userInfo->selectUserEdu ? *_userInfo->selectUserEdu : UserEdu{};
  // The continuation runs in the context of qApp, which outlives the pane, so the pane may be gone
  // when the answer comes.
  QPointer<SelectCourse> self(this);
  NetWorkApiManager::getCourseList(identity.schoolId.value_or(QString()), identity.userNumber())
      .then(qApp, [self](QFuture<TeacherCourseList> answer) {
        if (self) self->takeCourses(answer);
      });
}

void SelectCourse::takeCourses(QFuture<TeacherCourseList> answer) {
  try {
    // result() rethrows a failed request before the assignment, so a failure leaves the old list
    // and its version alone. After 5 courses and a failed refresh, the 5 cards stay and only the
    // toast appears.
    _courses = answer.result().courses;
    ++_listVersion;
  } catch (...) {
    // Counted as an answer: a pane that has nothing to list shows its empty
    // view, whether the request failed on its way (time-out, size cap, a
    // closed connection), the backend refused it or its reply could not be read.
    _loaded = true;
    Toast::show(loadFailureText(std::current_exception(), tag, QStringLiteral("course list")));
    rebuild();
    return;
  }
  _loaded = true;
  rebuild();
}

void SelectCourse::rebuild() {
  ++_builds;
  const bool empty = _courses.empty() && _loaded;
  _empty->setVisible(empty);
  _scroll->setVisible(!empty);
  // Visibility is set before this return because a failed first answer changes _loaded but not the
  // version.
  if (_builtVersion == _listVersion) return;
  _builtVersion = _listVersion;
  const QString teacher =
      _userInfo && _userInfo->selectUserEdu ? _userInfo->selectUserEdu->name.value_or(QString()) : QString();
  // The grid calls the builder later, as cards come near the view, when _courses may already hold
  // a newer list; the shared copy keeps index and course matched.
  auto courses = std::make_shared<const std::vector<TCourse>>(_courses);
  _grid->setCards(int(courses->size()), [this, courses, teacher](int index) -> QWidget* {
    const TCourse& course = (*courses)[size_t(index)];
    auto* item = new CourseItem(course, teacher);
    // Each handler holds its own copy of the course, so it depends on neither the list nor the
    // builder.
    connect(item, &CourseItem::tapped, this, [this, course] { openClassroom(this, course); });
    connect(item, &CourseItem::lessonsRequested, this, [this, course] { _showDialog(course); });
    return item;
  });
}

void SelectCourse::_showDialog(const TCourse& course) {
  QPointer<SelectCourse> self(this);
  NetWorkApiManager::getCourseTimeList(course.course_id).then(qApp, [self](QFuture<std::vector<TClassHour>> answer) {
    std::vector<TClassHour> hours;
    try {
      hours = answer.result();
    } catch (...) {
      return;  // no dialog and no message
    }
    // Both the pane and a navigator above it are needed; without either, the answer is dropped
    // before a dialog is made.
    Navigator* navigator = self ? Navigator::of(self) : nullptr;
    if (!navigator) return;
    auto* content = new LessonDialog(std::move(hours));
    CustomPositionOptions options;
    // The height depends on whether there are class hours, so it is read from the content after
    // the hours were moved into it.
    options.height = content->dialogHeight();
    auto* dialog = new CustomPositionDialog(content, BoxDecoration{Qt::white, Qt::transparent, 8},
                                            LessonDialog::dialogWidth, options);
    dialog->setObjectName(QStringLiteral("lessonDialogBox"));
    connect(content, &LessonDialog::closeRequested, navigator, [navigator] { navigator->maybePop(); });
    navigator->showDialog(dialog, true, {}, Qt::transparent);
  });
}

void SelectCourse::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The window's width sets the columns, so a new size is a new build.
  rebuild();
}

}  // namespace kelvo::course_select
