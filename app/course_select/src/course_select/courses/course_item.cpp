/*
 * Lays real widgets over a painted card: the constructor places the labels and the lesson button
 * at the bottom, and painting fills the upper part with the cover. Clicks have two paths: the
 * button's go out as the request for lessons, while a left press and release on the rest of the
 * card become a tap.
 */
#include "course_select/courses/course_item.h"

#include "course_select/common/elided_label.h"
#include "course_select/common/palette.h"
#include "core/views/asset_icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

namespace kelvo::course_select {

// The parameter is moved from here, so the body reads the member.
CourseItem::CourseItem(TCourse course, const QString& teacherName, QWidget* parent)
    : QWidget(parent), _course(std::move(course)) {
  setObjectName(QStringLiteral("courseItem"));
  setCursor(Qt::PointingHandCursor);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(14, 0, 14, 12);
  layout->setSpacing(6);
  // Takes the spare height above the texts and so leaves room for the cover, which is painted and
  // unknown to the layout.
  layout->addStretch(1);
  _name = new ElidedLabel(_course.name.value_or(QString()), this);
  _name->setStyleSheet(QStringLiteral("color: #222222; font-size: 16px; font-weight: bold;"));
  layout->addWidget(_name);

  auto* bottom = new QHBoxLayout;
  bottom->setSpacing(6);
  auto* role = new QLabel(QStringLiteral("教师"), this);
  role->setStyleSheet(QStringLiteral("color: #999999; font-size: 13px;"));
  bottom->addWidget(role);
  _teacher = new ElidedLabel(teacherName, this);
  _teacher->setStyleSheet(QStringLiteral("color: #666666; font-size: 13px;"));
  bottom->addWidget(_teacher, 1);
  _lessons = new QPushButton(QString::number(_course.course_session_counts) + QStringLiteral("个课时"), this);
  _lessons->setObjectName(QStringLiteral("lessonButton"));
  _lessons->setFlat(true);
  _lessons->setCursor(Qt::PointingHandCursor);
  _lessons->setStyleSheet(QStringLiteral("QPushButton { color: #1677FF; font-size: 13px; border: none; padding: 2px 0; }"
                                         "QPushButton:hover { text-decoration: underline; }"));
  connect(_lessons, &QPushButton::clicked, this, &CourseItem::lessonsRequested);
  bottom->addWidget(_lessons);
  layout->addLayout(bottom);
}

// Keeps the cover's share of the card: 140 at the design height of 220, 210 at a height of 330.
// Multiplying first matters, as 140 / 220 is 0 in integers.
int CourseItem::coverHeight() const { return height() * 140 / designHeight; }

void CourseItem::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath card;
  card.addRoundedRect(QRectF(rect()), 8, 8);
  painter.fillPath(card, Qt::white);
  // Without the clip the cover's square corners would show beyond the rounded card.
  painter.setClipPath(card);
  const QRect cover(0, 0, width(), coverHeight());
  painter.drawPixmap(cover, AssetIcons::pixmap(QStringLiteral("assets/images/source_common.png"), cover.size()));
}

void CourseItem::mousePressEvent(QMouseEvent* event) {
  _pressed = event->button() == Qt::LeftButton;
}

void CourseItem::mouseReleaseEvent(QMouseEvent* event) {
  // A press that is dragged off the card and released outside is no tap.
  const bool tap = _pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
  _pressed = false;
  if (tap) Q_EMIT tapped();
}

}  // namespace kelvo::course_select
