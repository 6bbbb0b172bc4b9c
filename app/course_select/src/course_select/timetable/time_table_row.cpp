/*
 * Builds one timetable row from a lesson: times on the left, a painted line with a dot, then the
 * card with its labels and button. The look is worked out once from the lesson's status and type,
 * and nothing here updates it later, so a changed lesson needs a new row. After construction only
 * the card's hover colour changes. The button's click leaves the row as classRequested.
 */
#include "course_select/timetable/time_table_row.h"

#include "course_select/common/palette.h"
#include "core/views/asset_icons.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace kelvo::course_select {

namespace {

// Layout and paintEvent both use these two widths, which keeps the painted line inside the gap
// left for it.
constexpr int timeColumnWidth = 70;
constexpr int lineColumnWidth = 30;

// name() writes a colour without its alpha, so the label colours have to be opaque to appear as
// given.
QString boxStyle(const BoxLabel& label) {
  return QStringLiteral("color: %1; background: %2; border: 1px solid %3; border-radius: 3px; padding: 1px 6px; "
                        "font-size: 12px;")
      .arg(label.textColour.name(), label.background.name(), label.border.name());
}

QLabel* timeLabel(const QString& text, const QColor& colour, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  QFont font(QStringLiteral("AlternateBold"));
  font.setPixelSize(18);
  font.setBold(true);
  label->setFont(font);
  // HexArgb keeps the alpha that the end time of a status 5 lesson carries: black at 153 becomes
  // #99000000. The plain name() would make it solid black.
  label->setStyleSheet(QStringLiteral("color: %1;").arg(colour.name(QColor::HexArgb)));
  label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  return label;
}

// The card's status bar along its left edge.
class StatusBar : public QWidget {
public:
  StatusBar(QString asset, QWidget* parent) : QWidget(parent), _asset(std::move(asset)) { setFixedWidth(4); }

protected:
  // The picture is requested at the bar's present size and drawn over the whole widget, so it
  // follows the height that the card's layout gives it.
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.drawPixmap(rect(), AssetIcons::pixmap(_asset, size()));
  }

private:
  QString _asset;
};

}  // namespace

// The look is computed from the member _lesson, since the parameter has been moved from by then.
// This needs _lesson to be declared before _look in the class.
TimeTableRow::TimeTableRow(ScheduleModel lesson, QWidget* parent)
    : QWidget(parent), _lesson(std::move(lesson)), _look(rowLookOf(_lesson.course_session_status, _lesson.course_type)) {
  setObjectName(QStringLiteral("timeTableRow"));
  setFixedHeight(rowHeight);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 6, 0, 6);
  layout->setSpacing(0);

  const LessonTimes times = lessonTimesOf(_lesson.time_interval.value_or(QString()));
  auto* timeColumn = new QVBoxLayout;
  timeColumn->setContentsMargins(0, 8, 0, 8);
  _start = timeLabel(times.start, _look.startTimeColour, this);
  _start->setObjectName(QStringLiteral("startTime"));
  _end = timeLabel(times.end, _look.endTimeColour, this);
  _end->setObjectName(QStringLiteral("endTime"));
  timeColumn->addWidget(_start);
  timeColumn->addStretch(1);
  timeColumn->addWidget(_end);
  auto* timeBox = new QWidget(this);
  timeBox->setFixedWidth(timeColumnWidth);
  // Setting the layout makes the two time labels children of timeBox, although they were created
  // with the row as parent.
  timeBox->setLayout(timeColumn);
  layout->addWidget(timeBox);
  // Together with the zero left margin and zero spacing this leaves x 70 to 100 free of widgets,
  // so nothing covers what paintEvent draws there.
  layout->addSpacing(lineColumnWidth);  // the time line and its dot are painted

  _card = new QWidget(this);
  _card->setObjectName(QStringLiteral("rowCard"));
  // Asks Qt to paint the style sheet's background for this plain widget.
  _card->setAttribute(Qt::WA_StyledBackground);
  _card->installEventFilter(this);
  auto* cardLayout = new QHBoxLayout(_card);
  cardLayout->setContentsMargins(0, 0, 20, 0);
  cardLayout->setSpacing(16);
  cardLayout->addWidget(new StatusBar(_look.barAsset, _card));
  auto* texts = new QVBoxLayout;
  texts->setContentsMargins(0, 14, 0, 14);
  auto* name = new QLabel(_lesson.name.value_or(QString()), _card);
  name->setObjectName(QStringLiteral("lessonName"));
  name->setStyleSheet(QStringLiteral("color: #222222; font-size: 16px; font-weight: bold;"));
  texts->addWidget(name);
  auto* labels = new QHBoxLayout;
  labels->setSpacing(8);
  _status = new QLabel(_look.status.text, _card);
  _status->setStyleSheet(boxStyle(_look.status));
  labels->addWidget(_status);
  _courseType = new QLabel(_look.courseType.text, _card);
  _courseType->setStyleSheet(boxStyle(_look.courseType));
  labels->addWidget(_courseType);
  labels->addStretch(1);
  texts->addLayout(labels);
  cardLayout->addLayout(texts, 1);
  // An ended lesson gets neither the button nor its connection.
  if (_look.showsClassButton) {
    _classButton = new QPushButton(QStringLiteral("去上课"), _card);
    _classButton->setObjectName(QStringLiteral("classButton"));
    _classButton->setCursor(Qt::PointingHandCursor);
    _classButton->setFixedSize(88, 34);
    _classButton->setStyleSheet(QStringLiteral("QPushButton { color: white; background: #1677FF; border: none; "
                                               "border-radius: 4px; font-size: 14px; }"
                                               "QPushButton:hover { background: #4096FF; }"));
    connect(_classButton, &QPushButton::clicked, this, &TimeTableRow::classRequested);
    cardLayout->addWidget(_classButton);
  }
  // The #rowCard selector keeps the white ground and the rounding to the card; a rule without it
  // would also apply to the labels and the button inside.
  _card->setStyleSheet(QStringLiteral("#rowCard { background: white; border-radius: 6px; }"));
  layout->addWidget(_card, 1);
}

// The card is a plain QWidget, so the row watches its enter and leave events from outside instead
// of subclassing it. Moving onto the button inside the card sends the card no Leave, so the hover
// colour stays. Both style sheets must repeat the radius, because each replaces the whole sheet.
// The event is passed on, not consumed.
bool TimeTableRow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == _card && (event->type() == QEvent::Enter || event->type() == QEvent::Leave)) {
    _hovered = event->type() == QEvent::Enter;
    _card->setStyleSheet(_hovered ? QStringLiteral("#rowCard { background: #F0F3F8; border-radius: 6px; }")
                                  : QStringLiteral("#rowCard { background: white; border-radius: 6px; }"));
  }
  return QWidget::eventFilter(watched, event);
}

void TimeTableRow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // The middle of the line column: 70 + 15 = 85.
  const double x = timeColumnWidth + lineColumnWidth / 2.0;
  painter.setPen(QPen(palette::lightGrey, 1));
  // The line runs the full height of the row, past the 6 pixel margins above and below the card.
  // It is drawn before the dot so that the dot covers it.
  painter.drawLine(QPointF(x, 0), QPointF(x, height()));
  painter.setPen(Qt::NoPen);
  painter.setBrush(_look.dotColour);
  // The centre lies at y 25. 6 and 8 repeat the top margins of the row and of the time column, and
  // 11 more leads down into the start time, so a change to either margin has to be made here too.
  // A radius of 5 makes the dot cover y 20 to 30.
  painter.drawEllipse(QPointF(x, 6 + 8 + 11), 5, 5);
}

}  // namespace kelvo::course_select
