// The sheet that slides up from the bottom of the recorded-lessons tab with
// the month calendar: the whole window's width, the month's title centred
// between the arrows to the neighbouring months; a tap above it closes it.
#pragma once

#include <QDate>
#include <QWidget>
#include <functional>

class QLabel;
class QToolButton;

namespace kelvo::lessons::vod {

class MonthCalendar;

class CalendarSheet : public QWidget {
  Q_OBJECT
public:
  // `onChosen` gets the day tapped, once the sheet has closed.
  CalendarSheet(QDate selected, std::function<void(QDate)> onChosen, QWidget* parent = nullptr);

  MonthCalendar* calendar() const { return _calendar; }
  QWidget* panel() const { return _panel; }
  QString title() const;

protected:
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

private:
  void turnMonth(int months);
  void showTitle();

  std::function<void(QDate)> _onChosen;
  QWidget* _panel;
  QLabel* _title;
  QToolButton* _previous;
  QToolButton* _next;
  MonthCalendar* _calendar;
};

}  // namespace kelvo::lessons::vod
