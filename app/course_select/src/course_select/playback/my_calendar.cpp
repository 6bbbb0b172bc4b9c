/*
 * Wraps Qt's calendar widget in a month header of its own and paints each day cell itself. The
 * arrows and sideways swipes turn the page, and the page change in turn renews the title. Every
 * change of selection is stored in the shared controller, while the day callback runs only for a
 * click on a selectable day. "Today" comes from the application's Clock, not directly from the
 * system.
 */
#include "course_select/playback/my_calendar.h"

#include "course_select/common/palette.h"
#include "core/services/clock.h"
#include "core/views/asset_icons.h"
#include "core/views/month_weeks.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QTableView>
#include <QTextCharFormat>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace kelvo::course_select {

namespace {

const QLocale chinese(QLocale::Chinese, QLocale::China);

QToolButton* chevron(const QString& glyph, QWidget* parent) {
  auto* button = new QToolButton(parent);
  button->setIcon(AssetIcons::icon(glyph));
  button->setIconSize(QSize(16, 16));
  button->setAutoRaise(true);
  button->setCursor(Qt::PointingHandCursor);
  return button;
}

}  // namespace

CalendarDays::CalendarDays(QWidget* parent) : QCalendarWidget(parent) {
  setLocale(chinese);
  setFirstDayOfWeek(Qt::Monday);
  setHorizontalHeaderFormat(QCalendarWidget::SingleLetterDayNames);
  setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
  // MyCalendar supplies the arrows and the title, so Qt's own navigation bar would show them
  // twice.
  setNavigationBarVisible(false);
  setGridVisible(false);
  // Saturdays and Sundays look like the other days, in the header too.
  const QTextCharFormat weekday = weekdayTextFormat(Qt::Monday);
  setWeekdayTextFormat(Qt::Saturday, weekday);
  setWeekdayTextFormat(Qt::Sunday, weekday);
  QTextCharFormat header;
  header.setForeground(palette::grey);
  setHeaderTextFormat(header);
  if (auto* view = findChild<QTableView*>()) view->setStyleSheet(QStringLiteral("background: white;"));
  // The neighbouring months' days only fill the month's first and last weeks.
  keepToMonthWeeks(this);
}

// The base painting is not called, so everything in a cell has to be drawn here, starting with the
// white ground. The first matching case sets the colour: chosen day, today, out of range,
// neighbouring month. Today is therefore white in the box when it is also the chosen day. The
// painter is shared with the other cells, hence save and restore.
void CalendarDays::paintCell(QPainter* painter, const QRect& rect, QDate date) const {
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  painter->fillRect(rect, Qt::white);
  const QDate today = Clock::instance().now().date();
  QColor text = palette::nearBlack;
  if (date == selectedDate()) {
    // The box is a square 4 pixels smaller than the cell's shorter side: a cell of 40 by 30 gives
    // a side of 26, centred in the cell.
    const int side = std::min(rect.width(), rect.height()) - 4;
    const QRect box(rect.center().x() - side / 2, rect.center().y() - side / 2, side, side);
    painter->setPen(Qt::NoPen);
    painter->setBrush(palette::blue);
    painter->drawRoundedRect(box, 4, 4);
    text = Qt::white;
  } else if (date == today) {
    text = palette::blue;
  } else if (date > maximumDate() || date < minimumDate()) {
    text = palette::lightGrey;
  } else if (date.month() != monthShown()) {
    text = QColor(0xBB, 0xBB, 0xBB);
  }
  painter->setPen(text);
  painter->drawText(rect, Qt::AlignCenter, QString::number(date.day()));
  painter->restore();
}

MyCalendar::MyCalendar(std::shared_ptr<CalendarController> calendarController, QDate initialSelectedDay,
                       OnDaySelected onDaySelected, QWidget* parent)
    : QWidget(parent), _controller(std::move(calendarController)), _onDaySelected(std::move(onDaySelected)) {
  setObjectName(QStringLiteral("MyCalendar"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(8, 8, 8, 8);
  layout->setSpacing(4);
  auto* header = new QHBoxLayout;
  _previous = chevron(QStringLiteral("myIcons/0xE628"), this);
  _previous->setObjectName(QStringLiteral("previousMonth"));
  _next = chevron(QStringLiteral("myIcons/0xE642"), this);
  _next->setObjectName(QStringLiteral("nextMonth"));
  _title = new QLabel(this);
  _title->setAlignment(Qt::AlignCenter);
  _title->setStyleSheet(QStringLiteral("color: #222222; font-size: 15px;"));
  header->addWidget(_previous);
  header->addWidget(_title, 1);
  header->addWidget(_next);
  layout->addLayout(header);

  _days = new CalendarDays(this);
  // The limit comes before the initial day, so that the day is selected within a range that
  // already ends today.
  _days->setMaximumDate(Clock::instance().now().date());
  if (initialSelectedDay.isValid()) {
    _days->setSelectedDate(initialSelectedDay);
    _days->setCurrentPage(initialSelectedDay.year(), initialSelectedDay.month());
  }
  // Stored by hand because selectionChanged is connected only further down; for the same reason
  // building the calendar does not run the day callback. With an invalid initial day the
  // controller receives the widget's own default selection.
  if (_controller) _controller->selectedDay = _days->selectedDate();
  layout->addWidget(_days, 1);
  showTitle();

  connect(_previous, &QToolButton::clicked, _days, &QCalendarWidget::showPreviousMonth);
  connect(_next, &QToolButton::clicked, _days, &QCalendarWidget::showNextMonth);
  connect(_days, &QCalendarWidget::currentPageChanged, this, [this] { showTitle(); });
  connect(_days, &QCalendarWidget::selectionChanged, this, [this] {
    if (_controller) _controller->selectedDay = _days->selectedDate();
  });
  // Separate from selectionChanged: the keyboard can move the selection without a click, and a
  // click on the day already chosen changes no selection but still has to reach the callback.
  connect(_days, &QCalendarWidget::clicked, this, [this](QDate day) {
    if (isSelectable(day) && _onDaySelected) _onDaySelected(day);
  });
}

QString MyCalendar::title() const { return _title->text(); }

bool MyCalendar::isSelectable(QDate day) const { return day.isValid() && day <= Clock::instance().now().date(); }

// Follows the page shown, not the chosen day. The 1st serves as a date that exists in every month,
// so a page in March 2024 reads "2024年3月".
void MyCalendar::showTitle() {
  _title->setText(chinese.toString(QDate(_days->yearShown(), _days->monthShown(), 1), QStringLiteral("yyyy年M月")));
}

void MyCalendar::wheelEvent(QWheelEvent* event) {
  // A horizontal swipe on a touchpad turns the month.
  const int sideways = event->angleDelta().x();
  if (sideways == 0) {
    // Purely vertical turning goes to the default handler, which leaves the event for the parent,
    // so a surrounding scroll area can still use it.
    QWidget::wheelEvent(event);
    return;
  }
  if (sideways > 0) {
    _days->showPreviousMonth();
  } else {
    _days->showNextMonth();
  }
  // Accepted so that a parent does not scroll sideways by the same swipe.
  event->accept();
}

}  // namespace kelvo::course_select
