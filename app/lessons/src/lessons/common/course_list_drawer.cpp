/*
 * Shows lessons as a column of buttons that scrolls under a fixed greeting. The constructor sets
 * up the frame once, and rebuild fills in the rows from _lessons, asking _isMarked for each row's
 * colour. A click replaces _isMarked with a test for the clicked lesson, calls the select callback
 * and queues a new rebuild, so the marking follows the drawer's own clicks. The lessons themselves
 * stay as given at construction.
 */
#include "lessons/common/course_list_drawer.h"

#include "core/views/follow_drags.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace kelvo::lessons {

CourseListDrawer::CourseListDrawer(std::vector<ScheduleModel> lessons, IsMarked isMarked,
                                   std::function<void(const ScheduleModel&)> onSelect, QWidget* parent)
    : QWidget(parent), _lessons(std::move(lessons)), _isMarked(std::move(isMarked)), _onSelect(std::move(onSelect)) {
  setFixedWidth(280);
  setAutoFillBackground(true);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, QColor(0x2B, 0x32, 0x40));
  setPalette(palette);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  auto* header = new QLabel(QStringLiteral("欢迎来到课堂"), this);
  header->setStyleSheet(QStringLiteral("color: white; font-size: 15px; padding: 16px;"));
  column->addWidget(header);
  // A school day can hold more lessons than the drawer is high: the rows keep
  // their height and scroll under the header.
  auto* scroll = new QScrollArea(this);
  // The list takes the viewport's width, while the fixed row heights make it taller than the
  // viewport when needed.
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  followDrags(scroll);
  auto* list = new QWidget;
  _rows = new QVBoxLayout(list);
  _rows->setContentsMargins(0, 0, 0, 0);
  _rows->setSpacing(0);
  scroll->setWidget(list);
  // The drawer's own colour shows through.
  scroll->viewport()->setAutoFillBackground(false);
  // Has to follow setWidget, which switches the automatic fill on for the widget it receives.
  list->setAutoFillBackground(false);
  column->addWidget(scroll, 1);
  rebuild();
}

void CourseListDrawer::rebuild() {
  // takeAt hands over the layout item but leaves its widget with the parent, so both are deleted
  // here. The closing stretch has no widget, and deleting null does nothing.
  while (QLayoutItem* item = _rows->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  for (size_t i = 0; i < _lessons.size(); ++i) {
    const ScheduleModel& lesson = _lessons[i];
    // Without a marking function no row is marked.
    const QString colour = _isMarked && _isMarked(lesson) ? QStringLiteral("#1677FF") : QStringLiteral("#8A8F9C");
    auto* row = new QPushButton(_rows->parentWidget());
    row->setFixedHeight(61);
    row->setFlat(true);
    row->setStyleSheet(QStringLiteral("QPushButton { border: none; border-bottom: 1px solid #3A4150; text-align: left; }"));
    auto* rowColumn = new QVBoxLayout(row);
    rowColumn->setContentsMargins(16, 6, 16, 6);
    auto* name = new QLabel(lesson.name.value_or(QString()), row);
    name->setStyleSheet(QStringLiteral("color: %1; font-size: 14px;").arg(colour));
    rowColumn->addWidget(name);
    auto* line = new QHBoxLayout;
    auto* time = new QLabel(QStringLiteral("第%1节 ").arg(i + 1) + lesson.time_interval.value_or(QString()), row);
    time->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(colour));
    auto* teacher = new QLabel(lesson.teacher_name.value_or(QString()), row);
    teacher->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    teacher->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(colour));
    line->addWidget(time, 1);
    line->addWidget(teacher);
    rowColumn->addLayout(line);
    if (_onSelect) {
      // The lesson is captured by value, so the handler does not lean on the loop's reference.
      connect(row, &QPushButton::clicked, this, [this, lesson] {
        // The drawer stays open and marks the chosen lesson.
        const QString id = lesson.id.value_or(QString());
        // Lessons are compared by id, a missing one counting as empty text; rows with equal ids
        // are marked together.
        _isMarked = [id](const ScheduleModel& other) { return other.id.value_or(QString()) == id; };
        _onSelect(lesson);
        // Rebuilt later: the pressed row is among the rows that go.
        QMetaObject::invokeMethod(this, &CourseListDrawer::rebuild, Qt::QueuedConnection);
      });
    }
    _rows->addWidget(row);
  }
  // Takes up the spare height so that a few rows stay at the top; it is removed with the rows and
  // must be added again each time.
  _rows->addStretch(1);
}

}  // namespace kelvo::lessons
