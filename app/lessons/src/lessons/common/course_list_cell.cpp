/*
 * Builds a lesson's row once, in the constructor, with empty text for missing fields, and turns a
 * mouse release inside the row into a tap. The state label stays readable afterwards, but the cell
 * has no way to update itself, so a changed lesson needs a new one.
 */
#include "lessons/common/course_list_cell.h"

#include "lessons/common/lesson_texts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace kelvo::lessons {

namespace {

QLabel* text(const QString& content, int pointSize, bool bold, const QString& colour, QWidget* parent) {
  auto* label = new QLabel(content, parent);
  QFont font = label->font();
  font.setPointSize(pointSize);
  font.setBold(bold);
  label->setFont(font);
  label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(colour));
  return label;
}

}  // namespace

CourseListCell::CourseListCell(const ScheduleModel& lesson, int index, StateLabel label, std::function<void()> onTap,
                               QWidget* parent)
    : QWidget(parent), _label(std::move(label)), _onTap(std::move(onTap)) {
  setFixedHeight(height);
  const QString interval = lesson.time_interval.value_or(QString());
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(12, 6, 12, 6);
  auto* times = new QVBoxLayout;
  times->addStretch(1);
  // An interval without "--" appears whole as both the start and the end.
  times->addWidget(text(intervalStart(interval), 12, true, QStringLiteral("#333333"), this));
  times->addWidget(text(intervalEnd(interval), 12, false, QStringLiteral("#666666"), this));
  times->addStretch(1);
  row->addLayout(times);
  auto* line = new QWidget(this);
  line->setFixedWidth(8);
  // Stops 0.01 apart make hard edges instead of a blend: grey from 0.41 to 0.6 of the 8 px leaves
  // a stripe about 1.5 px wide in the middle.
  line->setStyleSheet(QStringLiteral("background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 transparent, "
                                     "stop:0.4 transparent, stop:0.41 #D0D3DA, stop:0.6 #D0D3DA, stop:0.61 transparent);"));
  row->addWidget(line);
  auto* card = new QWidget(this);
  card->setObjectName(QStringLiteral("card"));
  // The selector limits the style to the card itself; without it the labels inside would inherit
  // the background and the rounding.
  card->setStyleSheet(QStringLiteral("#card { background: white; border-radius: 8px; }"));
  auto* cardColumn = new QVBoxLayout(card);
  auto* head = new QHBoxLayout;
  head->addWidget(text(lesson.name.value_or(QString()), 14, true, QStringLiteral("#333333"), card), 1);
  // Reads the member, because the parameter was moved from in the initialiser list.
  auto* state = new QLabel(_label.text, card);
  state->setFixedSize(58, 24);
  state->setAlignment(Qt::AlignCenter);
  state->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 12px; font-size: 12px;")
                           .arg(_label.foreground.name(), _label.background.name()));
  head->addWidget(state);
  cardColumn->addLayout(head);
  // The index counts from zero, so 0 shows as "第1节".
  cardColumn->addWidget(text(QStringLiteral("第%1节 ").arg(index + 1) + interval, 12, false, QStringLiteral("#666666"), card));
  auto* teacherRow = new QHBoxLayout;
  teacherRow->addWidget(text(QStringLiteral("授课老师  "), 10, false, QStringLiteral("#999999"), card));
  teacherRow->addWidget(text(lesson.teacher_name.value_or(QString()), 12, false, QStringLiteral("#333333"), card), 1);
  cardColumn->addLayout(teacherRow);
  row->addWidget(card, 1);
}

void CourseListCell::mouseReleaseEvent(QMouseEvent* event) {
  // Queued: the tap usually rebuilds the list that holds this row.
  if (_onTap && rect().contains(event->position().toPoint())) {
    // The lambda owns a copy of the callback, because running it may destroy this cell together
    // with _onTap. With the cell as receiver, the queued call is dropped if the cell is deleted
    // first.
    QMetaObject::invokeMethod(this, [tap = _onTap] { tap(); }, Qt::QueuedConnection);
  }
}

}  // namespace kelvo::lessons
