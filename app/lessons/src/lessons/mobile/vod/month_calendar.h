// The month calendar of the mobile recorded-lessons tab: zh_CN, weeks from
// Monday, no day after today, only the shown month's days, no weekend colours,
// the chosen day's number white on a blue circle and no mark for today.
#pragma once

#include <QCalendarWidget>
#include <QDate>

namespace kelvo::lessons::vod {

class MonthCalendar : public QCalendarWidget {
  Q_OBJECT
public:
  explicit MonthCalendar(QDate selected, QWidget* parent = nullptr);

  // The first day of the month shown.
  QDate shownMonth() const { return QDate(yearShown(), monthShown(), 1); }
  void showMonth(QDate day);
  // Whether a tap on `day` chooses it: a day of the shown month, not after today.
  bool isChoosable(QDate day) const;

Q_SIGNALS:
  void dayChosen(QDate day);

protected:
  void paintCell(QPainter* painter, const QRect& rect, QDate date) const override;

private:
  void tapped(QDate day);

  QDate _shown;      // the month our own navigation shows
  QDate _selected;   // the day chosen last
};

}  // namespace kelvo::lessons::vod
