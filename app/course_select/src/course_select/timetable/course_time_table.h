// Today's timetable: the selected teacher identity's lessons of the day, one
// row each, loaded on creation, on "刷新" and every 10 seconds, also while
// the classroom opened from a row covers the home.
#pragma once

#include "core/models/schedule_model.h"
#include "core/models/user_models.h"
#include "core/services/event_bus.h"

#include <QDateTime>
#include <QFuture>
#include <QWidget>
#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QScrollArea;

namespace kelvo {
class Timer;
}

namespace kelvo::course_select {

class CardGrid;
class EmptyView;
class TimeTableRow;

class CourseTimeTable : public QWidget {
  Q_OBJECT
public:
  explicit CourseTimeTable(QWidget* parent = nullptr);
  ~CourseTimeTable() override;

  void _onRefresh(const QVariant& = {});

  // "1月3日" and the weekday name of the pane's date.
  QString headerText() const;
  const std::vector<ScheduleModel>& lessons() const { return _lessons; }
  bool loaded() const { return _loaded; }
  // The rows made at present: those in or near the view, in list order.
  std::vector<TimeTableRow*> rows() const;
  bool showsEmptyView() const;

  static constexpr std::chrono::seconds refreshPeriod{10};

protected:
  void resizeEvent(QResizeEvent* event) override;

private:
  void takeLessons(QFuture<std::vector<std::optional<ScheduleModel>>> answer);
  void rebuild();
  void openClassroomFor(const ScheduleModel& lesson);

  std::optional<UserInfo> _userInfo;
  QDateTime _date;
  std::vector<ScheduleModel> _lessons;
  bool _loaded = false;
  int _listVersion = 0;
  int _builtVersion = -1;
  std::unique_ptr<Timer> _timer;
  QLabel* _header;
  QScrollArea* _scroll;
  CardGrid* _list;
  EmptyView* _empty;
  EventSubscriptions _subscriptions;
};

}  // namespace kelvo::course_select
