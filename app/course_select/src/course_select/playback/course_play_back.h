// The recorded lessons of one day: a header that steps the day or opens the
// month calendar, a grid of lesson cards to watch, copy or download, and a
// banner that reports each finished download.
#pragma once

#include "course_select/download/download_model.h"
#include "course_select/playback/my_calendar.h"
#include "core/models/schedule_model.h"
#include "core/services/event_bus.h"

#include <QDateTime>
#include <QFuture>
#include <QWidget>
#include <memory>
#include <optional>
#include <vector>

class QPushButton;
class QScrollArea;
class QToolButton;

namespace kelvo::course_select {

class CardGrid;
class DownloadBanner;
class EmptyView;
class LessonCard;

class CoursePlayBack : public QWidget {
  Q_OBJECT
public:
  explicit CoursePlayBack(QWidget* parent = nullptr);

  void _onRefresh(const QVariant& = {});
  void _onDownload(const QVariant& payload);
  void previousDay();
  void nextDay();
  // Pops the month calendar up under the header's date.
  void showCalendar();
  void watch(int index);
  void copyLink(int index);
  void download(int index);

  const QDateTime& date() const { return _date; }
  const std::vector<std::shared_ptr<ScheduleModel>>& lessons() const { return _lessons; }
  const std::optional<QString>& dayTimeText() const { return _dayTimeText; }
  bool loaded() const { return _loaded; }
  QString headerText() const;
  int columns() const;
  // The cards made at present: those in or near the view.
  std::vector<LessonCard*> cards() const;
  bool showsEmptyView() const;
  DownloadBanner* banner() const { return _banner; }
  const std::shared_ptr<CalendarController>& calendarController() const { return _calendarController; }
  QPushButton* dateButton() const { return _dateButton; }

protected:
  void resizeEvent(QResizeEvent* event) override;

private:
  void takeRecordedLessons(QFuture<CourseModel> answer, QDate day);
  void showBannerAgain();
  void daySelected(QDate day);
  void rebuild();
  void showHeaderDate();
  void markRunningDownloads();
  std::optional<QString> deviceOf(int index) const;

  QDateTime _date;
  std::shared_ptr<CalendarController> _calendarController;
  std::vector<std::shared_ptr<ScheduleModel>> _lessons;
  std::optional<QString> _dayTimeText;
  bool _loaded = false;
  int _listVersion = 0;
  int _builtVersion = -1;
  QToolButton* _previous;
  QPushButton* _dateButton;  // the header's date text: the calendar pops up under it
  QToolButton* _next;
  QScrollArea* _scroll;
  CardGrid* _grid;
  EmptyView* _empty;
  DownloadBanner* _banner;
  EventSubscriptions _subscriptions;
};

}  // namespace kelvo::course_select
