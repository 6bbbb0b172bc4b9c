// One row of a mobile lesson list, 108 px high: the start and end times, a
// time line with a dot, and a card with the name, the lesson number and time,
// the teacher and a state label.
#pragma once

#include "core/models/schedule_model.h"

#include <QColor>
#include <QWidget>
#include <functional>

namespace kelvo::lessons {

struct StateLabel {
  QString text;
  QColor foreground;
  QColor background;
};

class CourseListCell : public QWidget {
  Q_OBJECT
public:
  static constexpr int height = 108;
  CourseListCell(const ScheduleModel& lesson, int index, StateLabel label, std::function<void()> onTap,
                 QWidget* parent = nullptr);

  const StateLabel& label() const { return _label; }

protected:
  void mouseReleaseEvent(QMouseEvent* event) override;

private:
  StateLabel _label;
  std::function<void()> _onTap;
};

}  // namespace kelvo::lessons
