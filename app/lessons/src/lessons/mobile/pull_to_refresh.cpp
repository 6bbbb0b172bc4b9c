#include "lessons/mobile/pull_to_refresh.h"

#include "lessons/common/loading_spinner.h"
#include "core/views/follow_drags.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollBar>
#include <QWindow>
#include <algorithm>

namespace kelvo::lessons {

namespace {

// A pull shorter than this is a tap or a jitter of the finger.
constexpr int slop = 8;

}  // namespace

PullToRefresh::PullToRefresh(QAbstractScrollArea* area, OnRefresh onRefresh)
    : QObject(area), _area(area), _onRefresh(std::move(onRefresh)) {
  followDrags(area);
  _indicator = new LoadingSpinner(area, std::chrono::milliseconds(1000), QColor(0x16, 0x77, 0xFF));
  _indicator->setObjectName(QStringLiteral("pullIndicator"));
  _indicator->setFixedSize(indicatorSize, indicatorSize);
  _indicator->hide();
  // The pointer is read where it reaches the window: the list's scroller
  // keeps the drag from the widgets under it.
  qApp->installEventFilter(this);
}

PullToRefresh::~PullToRefresh() { qApp->removeEventFilter(this); }

int PullToRefresh::threshold() const { return std::max(40, _area->viewport()->height() / 4); }

bool PullToRefresh::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease) return false;
  if (!watched->isWindowType() || watched != _area->window()->windowHandle()) return false;
  auto* mouse = static_cast<QMouseEvent*>(event);
  switch (type) {
    case QEvent::MouseButtonPress: pressed(mouse); break;
    case QEvent::MouseMove: moved(mouse); break;
    default:
      if (mouse->button() == Qt::LeftButton) released();
      break;
  }
  return false;
}

void PullToRefresh::pressed(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  // Only a press on the list itself, not on a page or sheet above it.
  QWidget* viewport = _area->viewport();
  QWidget* under = _area->window()->childAt(event->position().toPoint());
  _pressed = under && (under == viewport || viewport->isAncestorOf(under));
  _pulling = false;
  _from = event->globalPosition().toPoint();
}

void PullToRefresh::moved(QMouseEvent* event) {
  if (!_pressed || _refreshing) return;
  const QPoint at = event->globalPosition().toPoint();
  if (!_pulling) {
    // Only a list at its top can be pulled, counting from where it got there;
    // a pull upwards is nothing.
    if (_area->verticalScrollBar()->value() > 0) {
      _from = at;
      return;
    }
    if (at.y() - _from.y() <= slop) return;
    _pulling = true;
  }
  _pulled = std::max(0, at.y() - _from.y());
  place(_pulled);
}

void PullToRefresh::released() {
  const bool wasPulling = _pulling;
  _pressed = false;
  _pulling = false;
  if (!wasPulling) return;
  if (_pulled >= threshold()) {
    refresh();
  } else {
    _indicator->hide();
  }
  _pulled = 0;
}

void PullToRefresh::place(int pulled) {
  const int travel = std::min(pulled, threshold()) * 3 / 4;
  const QPoint topCentre = _area->viewport()->geometry().topLeft() + QPoint(_area->viewport()->width() / 2, 0);
  _indicator->move(topCentre.x() - indicatorSize / 2, topCentre.y() - indicatorSize + travel);
  _indicator->show();
  _indicator->raise();
}

void PullToRefresh::refresh() {
  _refreshing = true;
  place(threshold());
  QPointer<PullToRefresh> self(this);
  const auto done = [self] {
    if (PullToRefresh* pull = self.data()) {
      pull->_refreshing = false;
      pull->_indicator->hide();
    }
  };
  if (!_onRefresh) return done();
  _onRefresh().then(this, done).onFailed(this, done);
}

}  // namespace kelvo::lessons
