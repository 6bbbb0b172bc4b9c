// The month calendar: zh_CN with weeks from Monday, no day after today, the
// month title and chevrons, the chosen day's painting, and the popup of the
// recorded-lessons pane with its controller.
#include "course_select/home/teacher_course_select.h"
#include "course_select/playback/course_play_back.h"
#include "course_select/playback/my_calendar.h"
#include "fake_clock.h"
#include "home_fixture.h"
#include "qt_test_env.h"
#include "core/views/custom_position_dialog.h"

#include <QPushButton>
#include <QTableView>
#include <QTextCharFormat>
#include <QTest>
#include <QToolButton>

using namespace kelvo;
using namespace kelvo::course_select;
using namespace kelvo::testing;

namespace {

// The cell of `day` in the month the calendar shows: the grid's days run on
// row by row from the first cell that reads 1.
QModelIndex cellOf(QTableView* view, QDate day) {
  // Row 0 of the model holds the weekday names, so the search starts at row 1. Days of the month
  // before that lead the grid are all larger than 1, so the first cell reading 1 is the shown
  // month's own.
  QAbstractItemModel* model = view->model();
  for (int row = 1; row < model->rowCount(); ++row) {
    for (int column = 0; column < model->columnCount(); ++column) {
      if (model->data(model->index(row, column)).toString() != QLatin1String("1")) continue;
      // Cells are numbered from row 1, column 0. If the 1 sits at row 2, column 0, day 10 gives 7
      // + 0 + 9 = 16, and so row 1 + 16 / 7 = 3, column 16 % 7 = 2. Only the day number counts:
      // the calendar must already show the month of `day`.
      const int cell = (row - 1) * model->columnCount() + column + day.day() - 1;
      return model->index(1 + cell / model->columnCount(), cell % model->columnCount());
    }
  }
  // An invalid index when no cell reads 1; clickDay asserts against it.
  return {};
}

// The calendar's title for a month, without a leading zero: 1 May 2023 gives 2023年5月. The day is
// ignored.
QString chinese(QDate month) { return QStringLiteral("%1年%2月").arg(month.year()).arg(month.month()); }

// Clicks the middle of the day's cell. The calendar must be shown and turned to that month,
// because the cell is found by its place on screen. A failed assertion leaves just this helper,
// and the calling test runs on.
void clickDay(MyCalendar& calendar, QDate day) {
  auto* view = calendar.days()->findChild<QTableView*>();
  const QModelIndex cell = cellOf(view, day);
  ASSERT_TRUE(cell.isValid());
  // visualRect is in viewport coordinates, so the click has to go to the viewport and not to the
  // view.
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(cell).center());
}

class CalendarTest : public ::testing::Test {
protected:
  void SetUp() override { ensureApp(); }
  // A member, so the clock is set before the test body makes a calendar and stays set until the
  // test ends.
  FakeClockGuard time;  // 4 May 2023, a Thursday
};

TEST_F(CalendarTest, WeeksFromMondayInChineseAndNoDayAfterToday) {
  std::vector<QDate> chosen;
  auto controller = std::make_shared<CalendarController>();
  // The callback collects the days in the order they are chosen, which shows both refused clicks
  // and the sequence of accepted ones.
  MyCalendar calendar(controller, QDate(2023, 5, 2), [&](QDate day) { chosen.push_back(day); });
  calendar.resize(252, 280);
  calendar.show();
  EXPECT_EQ(calendar.title(), "2023年5月");
  EXPECT_EQ(calendar.days()->firstDayOfWeek(), Qt::Monday);
  EXPECT_EQ(calendar.days()->selectedDate(), QDate(2023, 5, 2));
  // The controller takes over the initial day without a click.
  EXPECT_EQ(controller->selectedDay, QDate(2023, 5, 2));
  auto* view = calendar.days()->findChild<QTableView*>();
  QStringList weekdays;
  // Row 0 of the grid's model is the line of weekday names.
  for (int column = 0; column < 7; ++column) weekdays << view->model()->data(view->model()->index(0, column)).toString();
  EXPECT_EQ(weekdays, QStringList({"一", "二", "三", "四", "五", "六", "日"}));
  // Weekends look like weekdays.
  EXPECT_EQ(calendar.days()->weekdayTextFormat(Qt::Sunday).foreground(),
            calendar.days()->weekdayTextFormat(Qt::Wednesday).foreground());

  clickDay(calendar, QDate(2023, 5, 10));  // after today: refused
  EXPECT_TRUE(chosen.empty());
  // The limit lies between these two days: today itself can still be chosen, tomorrow cannot.
  EXPECT_FALSE(calendar.isSelectable(QDate(2023, 5, 5)));
  EXPECT_TRUE(calendar.isSelectable(QDate(2023, 5, 4)));
  clickDay(calendar, QDate(2023, 5, 4));
  clickDay(calendar, QDate(2023, 5, 1));
  EXPECT_EQ(chosen, (std::vector<QDate>{QDate(2023, 5, 4), QDate(2023, 5, 1)}));
  // The controller keeps the last accepted day; the refused 10 May left no trace in the list
  // above.
  EXPECT_EQ(controller->selectedDay, QDate(2023, 5, 1));

  // The chosen day is white in a blue box, as wide as the cell's shorter side.
  const QImage picture = calendar.grab().toImage();
  const QRect cell = view->visualRect(cellOf(view, QDate(2023, 5, 1)));
  const int halfBox = std::min(cell.width(), cell.height()) / 2;
  // A point 4 pixels inside the right edge of the box, level with its middle and clear of a
  // centred digit. For a cell of 36 by 30, halfBox is 15 and the point lies 11 to the right of the
  // centre.
  const QPoint corner = view->viewport()->mapTo(&calendar, cell.center() + QPoint(halfBox - 4, 0));
  const QColor box(picture.pixel(corner));
  // White would pass the blue check too, so the low red value is what tells the box from a plain
  // background.
  EXPECT_GT(box.blue(), 200);
  EXPECT_LT(box.red(), 80);
  if (const QString folder = qEnvironmentVariable("KELVO_TEST_SCREENSHOTS"); !folder.isEmpty()) {
    picture.save(folder + QStringLiteral("/home_calendar_may_2023.png"));
  }
}

TEST_F(CalendarTest, ChevronsTurnTheMonthAndTheTitleFollows) {
  // The empty callback will do here, since this calendar has no day clicked.
  MyCalendar calendar(std::make_shared<CalendarController>(), QDate(2023, 5, 4), {});
  calendar.resize(252, 280);
  calendar.show();
  calendar.previousButton()->click();
  EXPECT_EQ(calendar.title(), "2023年4月");
  calendar.previousButton()->click();
  calendar.previousButton()->click();
  calendar.previousButton()->click();
  calendar.previousButton()->click();
  // Four more clicks from April pass March, February and January, so the last one crosses into the
  // year before.
  EXPECT_EQ(calendar.title(), "2022年12月");
  calendar.nextButton()->click();
  EXPECT_EQ(calendar.title(), "2023年1月");
  EXPECT_FALSE(calendar.previousButton()->icon().isNull());
  EXPECT_FALSE(calendar.nextButton()->icon().pixmap(16, 16).isNull());
  // Days of earlier months can be chosen.
  std::vector<QDate> chosen;
  // A second calendar opened on January, so that the click needs no turning of months first.
  MyCalendar january(std::make_shared<CalendarController>(), QDate(2023, 1, 15), [&](QDate day) { chosen.push_back(day); });
  january.resize(252, 280);
  january.show();
  clickDay(january, QDate(2023, 1, 31));
  EXPECT_EQ(chosen, std::vector<QDate>{QDate(2023, 1, 31)});
}

TEST_F(CalendarTest, TheGridHoldsJustTheWeeksOfTheShownMonth) {
  MyCalendar calendar(std::make_shared<CalendarController>(), QDate(2023, 5, 4), {});
  calendar.resize(252, 280);
  calendar.show();
  auto* view = calendar.days()->findChild<QTableView*>();
  // `month` is the first day of the month. `weeks` follows from the days before it in a Monday
  // week plus its length: January 2023 has 6 + 31 = 37 cells and needs 6 rows, February 2021 has 0
  // + 28 and needs 4.
  struct Case {
    QDate month;
    int weeks;
    const char* what;
  };
  // In the order the chevron to the month before reaches them.
  const Case cases[] = {
      {QDate(2023, 5, 1), 5, "begins on a Monday"},
      {QDate(2023, 2, 1), 5, "February of a common year"},
      {QDate(2023, 1, 1), 6, "begins on a Sunday and needs six rows"},
      {QDate(2021, 2, 1), 4, "February of a common year that begins on a Monday"},
      {QDate(2020, 2, 1), 5, "February of a leap year"},
  };
  // One calendar serves all cases and turns only backwards, so a new case has to go where its
  // month falls in descending order.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    while (calendar.title() != chinese(c.month)) {
      // Stops the test once the wanted month is reached or passed without its title; otherwise the
      // loop would turn back for ever.
      ASSERT_GT(QDate(calendar.days()->yearShown(), calendar.days()->monthShown(), 1), c.month);
      QTest::mouseClick(calendar.previousButton(), Qt::LeftButton);
    }
    // The rows on screen under the weekday names, top to bottom.
    const int header = view->rowViewportPosition(0) + view->rowHeight(0);
    QList<int> rows;
    // Asking pixel by pixel finds just the rows that take up height, so hidden rows of the model
    // are not counted. Below the last row rowAt gives -1, which the test for row > 0 drops.
    for (int y = header; y < view->viewport()->height(); ++y) {
      const int row = view->rowAt(y);
      if (row > 0 && (rows.isEmpty() || rows.last() != row)) rows << row;
    }
    // Must hold before the loop below, which indexes `rows` up to weeks - 1.
    ASSERT_EQ(rows.size(), c.weeks);
    // The first week follows the weekday names with no gap.
    EXPECT_EQ(view->rowViewportPosition(rows.first()), header);
    // Every cell on screen, as it reads: the days before the 1st end the month
    // before, those after the last day begin the next.
    const QDate corner = c.month.addDays(1 - c.month.dayOfWeek());
    for (int cell = 0; cell < 7 * c.weeks; ++cell) {
      const int row = rows[cell / 7];
      const int column = cell % 7;
      const QPoint centre(view->columnViewportPosition(column) + view->columnWidth(column) / 2,
                          view->rowViewportPosition(row) + view->rowHeight(row) / 2);
      // Looking the cell up by its centre checks what the user sees at that spot, not just what
      // the model holds.
      ASSERT_EQ(view->indexAt(centre).data().toInt(), corner.addDays(cell).day()) << "cell " << cell;
    }
  }
}

// HomeTest supplies the window, the navigator and the backend used below.
class CalendarPopupTest : public course_select::testing::HomeTest {};

TEST_F(CalendarPopupTest, ThePopupSitsUnderTheDateAndChoosesADay) {
  openWindow();
  home()->selectPane(1);
  auto* pane = qobject_cast<CoursePlayBack*>(home()->pane());
  // The count covers the whole test: opening the pane makes request 1, choosing a day later makes
  // request 2.
  ASSERT_TRUE(waitForRequests(QStringLiteral("/CourseiSession/getCourseNvodList"), 1));
  pane->dateButton()->click();
  auto* box = qobject_cast<CustomPositionDialog*>(nav().topPage());
  ASSERT_TRUE(box);
  const QRect date(pane->dateButton()->mapTo(&nav(), QPoint(0, 0)), pane->dateButton()->size());
  // Half the width of 252 is 126, so the box is centred under the date button. The tolerance of 1
  // takes up the half pixel of an odd button width.
  EXPECT_NEAR(box->boxGeometry().left(), date.left() + date.width() / 2.0 - 126, 1);
  EXPECT_EQ(box->boxGeometry().top(), 110);
  EXPECT_EQ(box->boxGeometry().width(), 252);
  EXPECT_GE(box->boxGeometry().height(), 260);
  screenshot("home_calendar");
  auto* calendar = box->findChild<MyCalendar*>();
  ASSERT_TRUE(calendar);
  EXPECT_EQ(calendar->days()->selectedDate(), QDate(2023, 5, 4));

  // Another month, then a tap outside: the next popup shows the pane's day again.
  calendar->previousButton()->click();
  clickDay(*calendar, QDate(2023, 4, 20));
  // Choosing a day closes the popup by itself, leaving just the home page.
  EXPECT_EQ(nav().depth(), 1);
  ASSERT_TRUE(waitForRequests(QStringLiteral("/CourseiSession/getCourseNvodList"), 2));
  // The day is sent as its local midnight in seconds, written as a decimal with .0 at the end.
  EXPECT_EQ(backend->requests().back().field(QStringLiteral("date_time")),
            QString::number(QDate(2023, 4, 20).startOfDay().toSecsSinceEpoch()) + QStringLiteral(".0"));
  EXPECT_EQ(pane->date().date(), QDate(2023, 4, 20));
  EXPECT_EQ(pane->headerText(), "2023年4月20日");

  pane->dateButton()->click();
  // The first popup is closed, so both pointers are fetched again from the new one.
  box = qobject_cast<CustomPositionDialog*>(nav().topPage());
  calendar = box->findChild<MyCalendar*>();
  calendar->previousButton()->click();
  // Selecting through the widget moves the controller's day, while the pane keeps 20 April until a
  // day is really chosen.
  calendar->days()->setSelectedDate(QDate(2023, 3, 2));
  EXPECT_EQ(pane->calendarController()->selectedDay, QDate(2023, 3, 2));
  // The point lies outside the box but inside the dialog's page, so it dismisses the popup and the
  // controller goes back to the pane's day.
  QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(1200, 700));
  EXPECT_EQ(nav().depth(), 1);
  EXPECT_EQ(pane->calendarController()->selectedDay, QDate(2023, 4, 20));
  pane->dateButton()->click();
  box = qobject_cast<CustomPositionDialog*>(nav().topPage());
  ASSERT_TRUE(box);
  // The new popup opens on the pane's day and month, with nothing left of the abandoned visit to
  // March.
  EXPECT_EQ(box->findChild<MyCalendar*>()->days()->selectedDate(), QDate(2023, 4, 20));
  EXPECT_EQ(box->findChild<MyCalendar*>()->title(), "2023年4月");
}

}  // namespace
