// The frame both mobile lesson tabs build on.
#include "lessons/mobile/lesson_tab_scaffold.h"

#include "lessons/common/loading_spinner.h"
#include "core/services/screen_orientation.h"
#include "core/views/app_bar.h"
#include "core/views/asset_icons.h"
#include "core/views/follow_drags.h"

#include <QEasingCurve>
#include <QLabel>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QScroller>
#include <QVBoxLayout>

namespace kelvo::lessons {

// The scaffold is no QObject and deletes none of these widgets itself: they hang under the page,
// so the page must outlive any call made here.
LessonTabScaffold::LessonTabScaffold(QWidget* page, const QString& emptyImage, const QString& emptyText) : _page(page) {
  page->setAutoFillBackground(true);
  QPalette palette = page->palette();
  palette.setColor(QPalette::Window, QColor(0xF5, 0xF6, 0xF8));
  page->setPalette(palette);
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  _appBar = appConfigAppbar(page, QStringLiteral("我的课程"), false);
  column->addWidget(_appBar);
  _loading = new LoadingSpinner(page, std::chrono::milliseconds(1000), QColor(0x16, 0x77, 0xFF));
  _loading->setFixedSize(40, 40);
  column->addWidget(_loading, 0, Qt::AlignCenter);

  _listed = new QWidget(page);
  _listedColumn = new QVBoxLayout(_listed);
  _listedColumn->setContentsMargins(0, 0, 0, 0);
  _listedColumn->setSpacing(0);
  _scroll = new QScrollArea(_listed);
  _scroll->setWidgetResizable(true);
  _scroll->setFrameShape(QFrame::NoFrame);
  followDrags(_scroll);
  _listedColumn->addWidget(_scroll, 1);
  column->addWidget(_listed, 1);

  _empty = new QWidget(page);
  _emptyColumn = new QVBoxLayout(_empty);
  // One stretch above and two below place the content a third of the way down the free space: of
  // 300 spare pixels, 100 lie above it and 200 below.
  _emptyColumn->addStretch(1);
  auto* image = new QLabel(_empty);
  image->setPixmap(AssetIcons::pixmap(emptyImage, QSize(96, 96)));
  image->setAlignment(Qt::AlignCenter);
  _emptyColumn->addWidget(image);
  auto* text = new QLabel(emptyText, _empty);
  text->setAlignment(Qt::AlignCenter);
  text->setStyleSheet(QStringLiteral("color: #666666; font-size: 20px;"));
  _emptyColumn->addWidget(text);
  _emptyColumn->addStretch(2);
  column->addWidget(_empty, 1);
}

// Taking the scroll area's own index puts the header directly before it, so it stays under a
// player view that sits at index 0.
void LessonTabScaffold::setListHeader(QWidget* header) { _listedColumn->insertWidget(_listedColumn->indexOf(_scroll), header); }

void LessonTabScaffold::addEmptyAction(QWidget* action) {
  // Above the closing stretch, so that it stays with the text.
  _emptyColumn->insertWidget(_emptyColumn->count() - 1, action, 0, Qt::AlignCenter);
}

void LessonTabScaffold::setPullToRefresh(PullToRefresh::OnRefresh onRefresh) {
  // The earlier handler goes first, so two never work on one scroll area; on the first call this
  // deletes null, which does nothing.
  delete _pull;
  _pull = new PullToRefresh(_scroll, std::move(onRefresh));
}

void LessonTabScaffold::animateToTop() {
  // A flick still running would go on writing the scroll position against the animation.
  QScroller::scroller(_scroll->viewport())->stop();
  auto* animation = new QPropertyAnimation(_scroll->verticalScrollBar(), "value", _scroll);
  animation->setDuration(500);
  QEasingCurve fastOutSlowIn(QEasingCurve::BezierSpline);
  fastOutSlowIn.addCubicBezierSegment(QPointF(0.4, 0.0), QPointF(0.2, 1.0), QPointF(1.0, 1.0));
  animation->setEasingCurve(fastOutSlowIn);
  // With no start value set, the animation begins at the scroll bar's current value.
  animation->setEndValue(0);
  animation->start(QAbstractAnimation::DeleteWhenStopped);
}

// The view is also the context of the connection, which therefore ends when the view is deleted;
// the lambda uses the scaffold too, so that must live as long as the view.
void LessonTabScaffold::placePlayerView(MobilePlayerFrame* view) {
  _listedColumn->insertWidget(0, view);
  // One rule for the frame, whenever the picture's size becomes known or changes.
  QObject::connect(view, &MobilePlayerFrame::aspectChanged, view,
                   [this, view] { fitPlayerView(view, isLandscape(_page)); });
}

// When the caller passes listed only while not loading, as the live tab does, portrait shows
// exactly one of spinner, list and empty view. The listed part stays up in landscape even without
// lessons because the player view is its child.
void LessonTabScaffold::showState(bool landscape, bool loading, bool listed, bool hasPlayerView) {
  _appBar->setVisible(!landscape);
  _loading->setVisible(loading && !landscape);
  _listed->setVisible(listed || (landscape && hasPlayerView));
  _empty->setVisible(!loading && !listed && !landscape);
}

void LessonTabScaffold::fitPlayerView(QWidget* view, bool landscape) {
  if (view) view->setFixedHeight(landscape ? _page->height() : view->heightForWidth(_page->width()));
  // With a player view at index 0, the loop covers what lies below it and leaves the view itself
  // alone.
  for (int i = 1; i < _listedColumn->count(); ++i) {
    if (QWidget* part = _listedColumn->itemAt(i)->widget()) part->setVisible(!landscape);
  }
}

void LessonTabScaffold::showLessons(const std::vector<ScheduleModel>& lessons,
                                    const std::function<StateLabel(const ScheduleModel&)>& stateOf,
                                    const std::function<void(const ScheduleModel&)>& onChoose) {
  auto* list = new QWidget;
  auto* rows = new QVBoxLayout(list);
  rows->setContentsMargins(0, 0, 0, 0);
  rows->setSpacing(0);
  for (size_t i = 0; i < lessons.size(); ++i) {
    const ScheduleModel& lesson = lessons[i];
    std::function<void()> onTap;
    // The card keeps its own copy of the lesson, since the caller's vector may be refilled while
    // the card is still on screen. Without onChoose, onTap stays empty.
    if (onChoose) onTap = [onChoose, lesson] { onChoose(lesson); };
    rows->addWidget(new CourseListCell(lesson, int(i), stateOf(lesson), std::move(onTap), list));
  }
  rows->addStretch(1);
  // setWidget deletes the old list, so the position is read before and set after it. The scroll
  // bar bounds the value, so a list that became shorter ends up at its new maximum.
  const int scrolled = _scroll->verticalScrollBar()->value();
  _scroll->setWidget(list);
  _scroll->verticalScrollBar()->setValue(scrolled);
  // A reload may come while a finger moves the list: it goes on over the new rows.
  QScroller* scroller = QScroller::scroller(_scroll->viewport());
  // An active scroller asks the viewport again for content size and position; an inactive one has
  // no movement to carry over.
  if (scroller->state() != QScroller::Inactive) scroller->resendPrepareEvent();
}

}  // namespace kelvo::lessons
