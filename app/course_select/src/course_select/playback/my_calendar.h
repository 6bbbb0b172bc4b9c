// The month calendar of the recorded-lessons pane: zh_CN, weeks from Monday,
// no day after today, the chosen day white in a blue box and today in blue.
#pragma once

#include <QCalendarWidget>
#include <QDate>
#include <functional>
#include <memory>

class QLabel;
class QToolButton;

namespace kelvo::course_select {

// Keeps the calendar's chosen day between popups.
struct CalendarController {
  QDate selectedDay;
};

// The day grid: the platform's month view with our own cell painting.
class CalendarDays : public QCalendarWidget {
  Q_OBJECT
public:
  explicit CalendarDays(QWidget* parent = nullptr);

protected:
  void paintCell(QPainter* painter, const QRect& rect, QDate date) const override;
};

class MyCalendar : public QWidget {
  Q_OBJECT
public:
  using OnDaySelected = std::function<void(QDate day)>;

  MyCalendar(std::shared_ptr<CalendarController> calendarController, QDate initialSelectedDay,
             OnDaySelected onDaySelected, QWidget* parent = nullptr);

  CalendarDays* days() const { return _days; }
  QString title() const;
  QToolButton* previousButton() const { return _previous; }
  QToolButton* nextButton() const { return _next; }
  // Whether `day` can be chosen: not after today.
  bool isSelectable(QDate day) const;

protected:
  void wheelEvent(QWheelEvent* event) override;

private:
  void showTitle();

  std::shared_ptr<CalendarController> _controller;
  OnDaySelected _onDaySelected;
  CalendarDays* _days;
  QLabel* _title;
  QToolButton* _previous;
  QToolButton* _next;
};

}  // namespace kelvo::course_select
