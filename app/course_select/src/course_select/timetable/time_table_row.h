// One lesson of today's timetable: its times on a time line, and a card with
// the name, the status and course-type labels and the class button.
#pragma once

#include "course_select/timetable/lesson_status.h"
#include "core/models/schedule_model.h"

#include <QWidget>

class QLabel;
class QPushButton;

namespace kelvo::course_select {

class TimeTableRow : public QWidget {
  Q_OBJECT
public:
  explicit TimeTableRow(ScheduleModel lesson, QWidget* parent = nullptr);

  const ScheduleModel& lesson() const { return _lesson; }
  const RowLook& look() const { return _look; }
  QLabel* startLabel() const { return _start; }
  QLabel* endLabel() const { return _end; }
  QLabel* statusLabel() const { return _status; }
  QLabel* courseTypeLabel() const { return _courseType; }
  // Null for an ended lesson.
  QPushButton* classButton() const { return _classButton; }
  bool isHovered() const { return _hovered; }

  static constexpr int rowHeight = 108;

Q_SIGNALS:
  void classRequested();

protected:
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  ScheduleModel _lesson;
  RowLook _look;
  QWidget* _card;
  QLabel* _start;
  QLabel* _end;
  QLabel* _status;
  QLabel* _courseType;
  QPushButton* _classButton = nullptr;
  bool _hovered = false;
};

}  // namespace kelvo::course_select
