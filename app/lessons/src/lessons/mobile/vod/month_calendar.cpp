/*
 * A calendar widget that paints its own day cells and keeps its own record of the month shown and
 * the day chosen. The constructor sets the look and the last day allowed, then selects the given
 * day and opens its month. A tap arrives in `tapped`, which either stores the day and reports it
 * with `dayChosen` or puts the widget back as it was; `paintCell` draws from the same two fields.
 */
#include "lessons/mobile/vod/month_calendar.h"

#include "core/services/clock.h"
#include "core/views/month_weeks.h"

#include <QPainter>
#include <QTextCharFormat>

namespace kelvo::lessons::vod {

namespace {

const QColor blue(0x16, 0x77, 0xFF);
const QColor dark(0x33, 0x33, 0x33);
const QColor disabled(0xC8, 0xCB, 0xD2);

}  // namespace

MonthCalendar::MonthCalendar(QDate selected, QWidget* parent) : QCalendarWidget(parent), _selected(selected) {
  setObjectName(QStringLiteral("monthCalendar"));
  setLocale(QLocale(QStringLiteral("zh_CN")));
  setFirstDayOfWeek(Qt::Monday);
  setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
  setHorizontalHeaderFormat(QCalendarWidget::ShortDayNames);
  setNavigationBarVisible(false);
  setGridVisible(false);
  setMaximumDate(Clock::instance().now().date());
  QTextCharFormat plain;
  plain.setForeground(dark);
  // Qt colours the weekend days by default; the plain format replaces that for Monday to Sunday.
  for (int day = Qt::Monday; day <= Qt::Sunday; ++day) setWeekdayTextFormat(Qt::DayOfWeek(day), plain);
  QTextCharFormat header;
  header.setForeground(QColor(0x99, 0x99, 0x99));
  header.setBackground(Qt::white);
  setHeaderTextFormat(header);
  setSelectedDate(selected);
  showMonth(selected);
  // With the neighbouring months' days hidden, their weeks would be blank rows.
  keepToMonthWeeks(this);
  connect(this, &QCalendarWidget::clicked, this, &MonthCalendar::tapped);
}

void MonthCalendar::showMonth(QDate day) {
  _shown = QDate(day.year(), day.month(), 1);
  setCurrentPage(_shown.year(), _shown.month());
}

// Compares with `_shown` and not with the widget's page, because Qt may already have turned the
// page when a tap on a neighbouring month is reported.
bool MonthCalendar::isChoosable(QDate day) const {
  return day.isValid() && day.year() == _shown.year() && day.month() == _shown.month() && day <= maximumDate();
}

void MonthCalendar::tapped(QDate day) {
  if (!isChoosable(day)) {
    // A blank cell of a neighbouring month: the calendar stays as it was.
    setSelectedDate(_selected);
    setCurrentPage(_shown.year(), _shown.month());
    return;
  }
  _selected = day;
  Q_EMIT dayChosen(day);
}

void MonthCalendar::paintCell(QPainter* painter, const QRect& rect, QDate date) const {
  painter->save();
  // Cells outside `_shown` get only this white fill, which is what hides their days.
  painter->fillRect(rect, Qt::white);
  if (date.year() == _shown.year() && date.month() == _shown.month()) {
    painter->setRenderHint(QPainter::Antialiasing);
    QFont font = painter->font();
    font.setPixelSize(16);
    painter->setFont(font);
    if (date == _selected) {
      // The circle follows the cell's smaller side up to 40, less 4: a 50 by 44 cell gives 36, a
      // 50 by 30 cell gives 26.
      const int diameter = std::min({rect.width(), rect.height(), 40}) - 4;
      QRect circle(0, 0, diameter, diameter);
      circle.moveCenter(rect.center());
      painter->setPen(Qt::NoPen);
      painter->setBrush(blue);
      painter->drawEllipse(circle);
      painter->setPen(Qt::white);
    } else {
      painter->setPen(date > maximumDate() ? disabled : dark);
    }
    painter->drawText(rect, Qt::AlignCenter, QString::number(date.day()));
  }
  painter->restore();
}

}  // namespace kelvo::lessons::vod
