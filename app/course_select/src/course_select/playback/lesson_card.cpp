/*
 * Lays out one recorded lesson in three lines and passes the user's wishes on as signals; the card
 * itself neither plays, copies nor downloads. Name and time are read from the model once, in the
 * constructor, while the download cell reads the state through a callback. Background and left
 * edge line are painted by the card, not styled.
 */
#include "course_select/playback/lesson_card.h"

#include "course_select/common/elided_label.h"
#include "course_select/playback/download_cell.h"
#include "core/views/asset_icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

namespace kelvo::course_select {

namespace {

// Shared by the layout's left margin and the painting, so the content stays 16 pixels clear of the
// line at any width.
constexpr int lineWidth = 4;

QPushButton* textButton(const QString& text, QWidget* parent) {
  auto* button = new QPushButton(text, parent);
  button->setFlat(true);
  button->setCursor(Qt::PointingHandCursor);
  button->setStyleSheet(QStringLiteral("QPushButton { color: #666666; border: none; font-size: 13px; padding: 0 4px; }"
                                       "QPushButton:hover, QPushButton:pressed { color: #1677FF; }"));
  return button;
}

}  // namespace

LessonCard::LessonCard(std::shared_ptr<ScheduleModel> lesson, int index, QWidget* parent)
    : QWidget(parent), _lesson(std::move(lesson)) {
  setObjectName(QStringLiteral("lessonCard"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(lineWidth + 16, 12, 16, 12);
  layout->setSpacing(0);

  auto* first = new QHBoxLayout;
  _name = new ElidedLabel(_lesson->name.value_or(QString()), this);
  _name->setStyleSheet(QStringLiteral("color: #222222; font-size: 16px; font-weight: bold;"));
  first->addWidget(_name, 1);
  // The callback holds the lesson weakly, so the cell does not keep it alive. A card's members are
  // destroyed before its child widgets, so the cell can briefly outlast the card's own pointer;
  // the callback then answers normal instead of reading a dead lesson.
  std::weak_ptr<ScheduleModel> shown = _lesson;
  _cell = new DownloadCell([shown] {
    const auto lessonNow = shown.lock();
    return lessonNow ? lessonNow->downloadState : DownLoadState::normal;
  }, this);
  connect(_cell, &DownloadCell::downloadRequested, this, &LessonCard::downloadRequested);
  first->addWidget(_cell);
  layout->addLayout(first);
  layout->addStretch(1);

  // The index counts from 0 and the label from 1: index 0 with "08:00--08:45" reads "第1节
  // 08:00--08:45".
  _position = new ElidedLabel(QStringLiteral("第%1节 ").arg(index + 1) + _lesson->time_interval.value_or(QString()), this);
  _position->setStyleSheet(QStringLiteral("color: #666666; font-size: 13px;"));
  layout->addWidget(_position);
  layout->addStretch(1);

  auto* third = new QHBoxLayout;
  auto* tag = new QLabel(QStringLiteral("线下回放"), this);
  tag->setStyleSheet(QStringLiteral("color: #FF8A00; background: #FFF7E0; border-radius: 3px; padding: 1px 6px; "
                                    "font-size: 12px;"));
  third->addWidget(tag);
  third->addStretch(1);
  _watch = textButton(QStringLiteral("观看回放"), this);
  _watch->setObjectName(QStringLiteral("watchButton"));
  connect(_watch, &QPushButton::clicked, this, &LessonCard::watchRequested);
  third->addWidget(_watch);
  _copy = textButton(QStringLiteral("复制链接"), this);
  _copy->setObjectName(QStringLiteral("copyButton"));
  connect(_copy, &QPushButton::clicked, this, &LessonCard::copyRequested);
  third->addWidget(_copy);
  layout->addLayout(third);
}

// The card does not watch the model, so this has to be called after downloadState changes. Name
// and time keep the values they were built with.
void LessonCard::refreshDownloadState() { _cell->refresh(); }

void LessonCard::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath card;
  card.addRoundedRect(QRectF(rect()), 6, 6);
  painter.fillPath(card, Qt::white);
  // The clip must be set before the line is drawn: without it the line's square ends would stick
  // out of the card's rounded corners.
  painter.setClipPath(card);
  const QRect line(0, 0, lineWidth, height());
  painter.drawPixmap(line, AssetIcons::pixmap(QStringLiteral("assets/images/line_grey.png"), line.size()));
}

}  // namespace kelvo::course_select
