/*
 * Shows the class hours as rows of a one-column card grid in a scroll area, or an empty view when
 * there are none. The grid calls back for a row when it comes into view, so rows come and go while
 * the dialog lives; what must outlast them, the hours and the hovered index, is kept in the
 * dialog. Each row's enter and leave events pass through the dialog's event filter, which moves
 * the hover colour.
 */
#include "course_select/courses/lesson_dialog.h"

#include "course_select/common/card_grid.h"
#include "course_select/common/empty_view.h"
#include "course_select/courses/class_hour_texts.h"
#include "core/views/asset_icons.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <utility>

namespace kelvo::course_select {

namespace {
// Ties a row widget to its index in the hours, so that one event filter can serve all rows.
const char* const rowIndexProperty = "classHourIndex";
}  // namespace

LessonDialog::LessonDialog(std::vector<TClassHour> hours, QWidget* parent)
    : QWidget(parent), _hours(std::move(hours)) {
  setObjectName(QStringLiteral("lessonDialog"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(30, 16, 30, 20);
  layout->setSpacing(12);

  auto* header = new QHBoxLayout;
  auto* title = new QLabel(QStringLiteral("课时"), this);
  title->setStyleSheet(QStringLiteral("color: #222222; font-size: 18px; font-weight: bold;"));
  header->addWidget(title);
  header->addStretch(1);
  auto* close = new QToolButton(this);
  close->setObjectName(QStringLiteral("closeButton"));
  close->setIcon(AssetIcons::icon(QStringLiteral("assets/images/icon_pop_close.png")));
  close->setIconSize(QSize(20, 20));
  close->setAutoRaise(true);
  close->setCursor(Qt::PointingHandCursor);
  connect(close, &QToolButton::clicked, this, &LessonDialog::closeRequested);
  header->addWidget(close);
  layout->addLayout(header);

  if (_hours.empty()) {
    layout->addWidget(new EmptyView(QStringLiteral("暂无课时"), this), 1);
    // No grid is made on this path, which is why the methods that use it test the pointer first.
    return;
  }
  auto* scroll = new QScrollArea(this);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The ratio of 0 selects the fixed row height, and the gap of 0 lets the rows touch. The scroll
  // area becomes the owner once the grid is set as its widget.
  _list = new CardGrid([] { return 1; }, CardGrid::Shape{0, rowHeight, 0});
  _list->setObjectName(QStringLiteral("classHourList"));
  _list->setAttribute(Qt::WA_StyledBackground);
  _list->setStyleSheet(QStringLiteral("#classHourList { background: white; }"));
  scroll->setWidget(_list);
  layout->addWidget(scroll, 1);
  // The factory is kept and called again during scrolling, with indexes into the hours, so these
  // must not shrink or be reordered while the grid holds it.
  _list->setCards(int(_hours.size()), [this](int index) { return makeRow(index); });
}

// The row is returned without a parent; the grid adopts, places and shows it.
QWidget* LessonDialog::makeRow(int index) {
  const TClassHour& hour = _hours[size_t(index)];
  auto* row = new QWidget;
  row->setObjectName(QStringLiteral("classHourRow"));
  row->setProperty(rowIndexProperty, index);
  // The fixed size wins over the cell's: a grid wider than the row does not stretch it.
  row->setFixedSize(rowWidth, rowHeight);
  row->setAttribute(Qt::WA_StyledBackground);
  row->installEventFilter(this);
  auto* lines = new QVBoxLayout(row);
  lines->setContentsMargins(12, 10, 12, 10);
  auto* first = new QHBoxLayout;
  auto* tag = new QLabel(classHourTag(hour), row);
  tag->setObjectName(QStringLiteral("classHourTag"));
  tag->setStyleSheet(hour.cycle_type == 0
                         ? QStringLiteral("color: white; background: #FF8A00; border-radius: 3px; padding: 1px 6px;")
                         : QStringLiteral("color: white; background: #1677FF; border-radius: 3px; padding: 1px 6px;"));
  first->addWidget(tag);
  auto* dates = new QLabel(classHourDates(hour), row);
  dates->setStyleSheet(QStringLiteral("color: #333333; font-size: 14px;"));
  first->addWidget(dates, 1);
  lines->addLayout(first);
  auto* second = new QHBoxLayout;
  auto* weekTime = new QLabel(classHourWeekTime(hour), row);
  weekTime->setStyleSheet(QStringLiteral("color: #666666; font-size: 13px;"));
  second->addWidget(weekTime);
  auto* name = new QLabel(hour.name.value_or(QString()), row);
  name->setStyleSheet(QStringLiteral("color: #666666; font-size: 13px;"));
  second->addWidget(name, 1);
  lines->addLayout(second);
  // A row that is made again after scrolling takes its colour from the current hover state.
  paintRow(row, index);
  return row;
}

std::vector<QWidget*> LessonDialog::rows() const { return _list ? _list->cards() : std::vector<QWidget*>{}; }

int LessonDialog::dialogHeight() const { return _hours.empty() ? 351 : 429; }

// The new index is stored before painting, because paintRow compares against it. Leaving row 2
// passes -1: row 2 turns white again, and no card is found for -1. A row that has scrolled out of
// view is skipped in the same way.
void LessonDialog::setHovered(int index) {
  if (_hovered == index) return;
  const int before = std::exchange(_hovered, index);
  for (const int changed : {before, index}) {
    if (QWidget* row = _list ? _list->card(changed) : nullptr) paintRow(row, changed);
  }
}

bool LessonDialog::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Enter || event->type() == QEvent::Leave) {
    // Objects without the property give an invalid variant and leave the hover state alone.
    const QVariant index = watched->property(rowIndexProperty);
    if (index.isValid()) setHovered(event->type() == QEvent::Enter ? index.toInt() : -1);
  }
  return QWidget::eventFilter(watched, event);
}

void LessonDialog::paintRow(QWidget* row, int index) const {
  // The selector names the row, so its labels do not take on the background.
  row->setStyleSheet(index == _hovered ? QStringLiteral("#classHourRow { background: #F0F3F8; }")
                                       : QStringLiteral("#classHourRow { background: white; }"));
}

}  // namespace kelvo::course_select
