// The course drawer of the mobile lesson pages in landscape: 280 px on dark
// blue-grey, "欢迎来到课堂", and one 61 px row per lesson, the marked ones blue,
// scrolled under the header when they do not all fit.
#pragma once

#include "core/models/schedule_model.h"

#include <QWidget>
#include <functional>
#include <vector>

class QVBoxLayout;

namespace kelvo::lessons {

class CourseListDrawer : public QWidget {
  Q_OBJECT
public:
  using IsMarked = std::function<bool(const ScheduleModel& lesson)>;
  // Without `onSelect` the rows do nothing when tapped.
  CourseListDrawer(std::vector<ScheduleModel> lessons, IsMarked isMarked,
                   std::function<void(const ScheduleModel&)> onSelect, QWidget* parent = nullptr);

private:
  void rebuild();

  std::vector<ScheduleModel> _lessons;
  IsMarked _isMarked;
  std::function<void(const ScheduleModel&)> _onSelect;
  QVBoxLayout* _rows;
};

}  // namespace kelvo::lessons
