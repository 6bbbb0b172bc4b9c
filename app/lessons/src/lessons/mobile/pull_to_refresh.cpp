#include "lessons/mobile/pull_to_refresh.h"

#include "lessons/common/loading_spinner.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollBar>
#include <algorithm>

namespace kelvo::lessons {

namespace {

// A pull shorter than this is a tap or a jitter of the finger.
constexpr int slop = 8;

}  // namespace

PullToRefresh::PullToRefresh(QAbstractScrollArea* area, OnRefresh onRefresh)
    : QObject(area), _area(area), _onRefresh(std::move(onRefresh)) {
  _indicator = new LoadingSpinner(area, std::chrono::milliseconds(1000), QColor(0x16, 0x77, 0xFF));
  _indicator->setObjectName(QStringLiteral("pullIndicator"));
  _indicator->setFixedSize(indicatorSize, indicatorSize);
  _indicator->hide();
  // The list's rows take the presses themselves; the pull is watched for all of them.
  qApp->installEventFilter(this);
}

PullToRefresh::~PullToRefresh() { qApp->removeEventFilter(this); }

int PullToRefresh::threshold() const { return std::max(40, _area->viewport()->height() / 4); }

bool PullToRefresh::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease) return false;
  auto* widget = qobject_cast<QWidget*>(watched);
  QWidget* viewport = _area->viewport();
  if (!widget || (widget != viewport && !viewport->isAncestorOf(widget))) return false;
  auto* mouse = static_cast<QMouseEvent*>(event);
  switch (type) {
    case QEvent::MouseButtonPress: return pressed(mouse);
    case QEvent::MouseMove: return moved(mouse);
    default: return mouse->button() == Qt::LeftButton && released();
  }
}

bool PullToRefresh::pressed(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return false;
  _pressed = true;
  _pulling = false;
  _from = event->globalPosition().toPoint();
  return false;
}

bool PullToRefresh::moved(QMouseEvent* event) {
  if (!_pressed || _refreshing) return false;
  const int pulled = event->globalPosition().toPoint().y() - _from.y();
  if (!_pulling) {
    // Only a list at its top can be pulled; a pull upwards is nothing.
    if (_area->verticalScrollBar()->value() > 0 || pulled <= slop) return false;
    _pulling = true;
  }
  _pulled = std::max(0, pulled);
  place(_pulled);
  return true;
}

bool PullToRefresh::released() {
  const bool wasPulling = _pulling;
  _pressed = false;
  _pulling = false;
  if (!wasPulling) return false;
  if (_pulled >= threshold()) {
    refresh();
  } else {
    _indicator->hide();
  }
  _pulled = 0;
  // The row under the finger must not take the end of a pull for a tap.
  return true;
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
