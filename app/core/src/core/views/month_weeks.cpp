#include "core/views/month_weeks.h"

#include <QCalendarWidget>
#include <QTableView>

namespace kelvo {

namespace {

void showMonthWeeks(QCalendarWidget* calendar) {
  auto* view = calendar->findChild<QTableView*>();
  if (!view) return;
  const QAbstractItemModel* model = view->model();
  const int firstRow = calendar->horizontalHeaderFormat() == QCalendarWidget::NoHorizontalHeader ? 0 : 1;
  const int firstColumn = calendar->verticalHeaderFormat() == QCalendarWidget::NoVerticalHeader ? 0 : 1;
  const int columns = model->columnCount() - firstColumn;
  const int days = QDate(calendar->yearShown(), calendar->monthShown(), 1).daysInMonth();
  // The grid runs on day by day, row by row; the month starts at the first
  // cell that reads 1, as the days before it end a longer month.
  int first = -1;
  for (int cell = 0; first < 0 && cell < (model->rowCount() - firstRow) * columns; ++cell) {
    const QModelIndex index = model->index(firstRow + cell / columns, firstColumn + cell % columns);
    if (index.data().toInt() == 1) first = cell;
  }
  if (first < 0) return;
  const int fromRow = firstRow + first / columns;
  const int toRow = firstRow + (first + days - 1) / columns;
  for (int row = firstRow; row < model->rowCount(); ++row) view->setRowHidden(row, row < fromRow || row > toRow);
}

}  // namespace

void keepToMonthWeeks(QCalendarWidget* calendar) {
  showMonthWeeks(calendar);
  QObject::connect(calendar, &QCalendarWidget::currentPageChanged, calendar, [calendar] { showMonthWeeks(calendar); });
}

}  // namespace kelvo
