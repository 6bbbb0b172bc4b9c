/*
 * Shows a month calendar in a white panel at the bottom of the sheet and hands the chosen day to a
 * callback. The arrows move the calendar by a month, after which the title and the next arrow are
 * set from the month it reports. Choosing a day closes the sheet before the callback runs, while a
 * press outside the panel asks the navigator to close it with no day chosen.
 */
#include "lessons/mobile/vod/calendar_sheet.h"

#include "lessons/mobile/vod/month_calendar.h"
#include "core/views/navigator.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

namespace kelvo::lessons::vod {

namespace {

constexpr int panelHeight = 380;

QToolButton* arrow(const QString& text, QWidget* parent) {
  auto* button = new QToolButton(parent);
  button->setText(text);
  button->setAutoRaise(true);
  button->setFixedSize(40, 40);
  button->setStyleSheet(QStringLiteral("QToolButton { border: none; color: #333333; font-size: 22px; }"
                                       "QToolButton:disabled { color: #C8CBD2; }"));
  return button;
}

}  // namespace

CalendarSheet::CalendarSheet(QDate selected, std::function<void(QDate)> onChosen, QWidget* parent)
    : QWidget(parent), _onChosen(std::move(onChosen)) {
  setObjectName(QStringLiteral("calendarSheet"));
  // The navigator gives the sheet the whole route; the panel keeps to the bottom.
  setProperty("kelvoFillsRoute", true);
  _panel = new QWidget(this);
  _panel->setObjectName(QStringLiteral("calendarPanel"));
  _panel->setAutoFillBackground(true);
  QPalette palette = _panel->palette();
  palette.setColor(QPalette::Window, Qt::white);
  _panel->setPalette(palette);
  auto* column = new QVBoxLayout(_panel);
  column->setContentsMargins(8, 8, 8, 8);
  auto* header = new QHBoxLayout;
  _previous = arrow(QStringLiteral("‹"), _panel);
  _next = arrow(QStringLiteral("›"), _panel);
  _title = new QLabel(_panel);
  _title->setAlignment(Qt::AlignCenter);
  _title->setStyleSheet(QStringLiteral("color: #333333; font-size: 17px;"));
  header->addWidget(_previous);
  // The stretch gives the title all the width between two arrows of equal size, which keeps it
  // centred.
  header->addWidget(_title, 1);
  header->addWidget(_next);
  column->addLayout(header);
  _calendar = new MonthCalendar(selected, _panel);
  column->addWidget(_calendar, 1);
  connect(_previous, &QToolButton::clicked, this, [this] { turnMonth(-1); });
  connect(_next, &QToolButton::clicked, this, [this] { turnMonth(1); });
  connect(_calendar, &MonthCalendar::dayChosen, this, [this](QDate day) {
    const auto chosen = _onChosen;  // the pop below deletes this sheet
    if (Navigator* navigator = Navigator::of(this)) navigator->pop();
    // Uses only locals, since members are gone after the pop. The callback also runs when no
    // navigator was found, and an empty one is skipped.
    if (chosen) chosen(day);
  });
  // Comes last because it reads the calendar and writes to the title and the next arrow.
  showTitle();
}

QString CalendarSheet::title() const { return _title->text(); }

// Years roll over by themselves: one month back from January 2024 is December 2023. The forward
// limit lies in showTitle, which disables the next arrow.
void CalendarSheet::turnMonth(int months) {
  _calendar->showMonth(_calendar->shownMonth().addMonths(months));
  showTitle();
}

void CalendarSheet::showTitle() {
  const QDate shown = _calendar->shownMonth();
  _title->setText(QStringLiteral("%1年%2月").arg(shown.year()).arg(shown.month()));
  // No month after the present one has a day to choose.
  _next->setEnabled(shown < QDate(_calendar->maximumDate().year(), _calendar->maximumDate().month(), 1));
}

void CalendarSheet::resizeEvent(QResizeEvent*) {
  // At most nine sixteenths of the window, as a phone's bottom sheet.
  const int height = std::min(panelHeight, this->height() * 9 / 16);
  _panel->setGeometry(0, this->height() - height, width(), height);
}

void CalendarSheet::mousePressEvent(QMouseEvent* event) {
  // Presses that the panel's children leave unhandled arrive here too and must not close the
  // sheet.
  if (_panel->geometry().contains(event->position().toPoint())) return;
  if (Navigator* navigator = Navigator::of(this)) navigator->maybePop();
}

}  // namespace kelvo::lessons::vod
