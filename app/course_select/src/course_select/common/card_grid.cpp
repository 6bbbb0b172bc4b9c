#include "course_select/common/card_grid.h"

#include <QEvent>
#include <algorithm>
#include <cmath>

namespace kelvo::course_select {

CardGrid::CardGrid(std::function<int()> columns, Shape shape, QWidget* parent)
    : QWidget(parent), _columns(std::move(columns)), _shape(shape) {
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  if (parentWidget()) parentWidget()->installEventFilter(this);
}

void CardGrid::setCards(int count, CardFactory makeCard) {
  for (const auto& [index, card] : _made) drop(card);
  _made.clear();
  _count = std::max(0, count);
  _makeCard = std::move(makeCard);
  updateGeometry();
  // A scroll area learns of a new height from the resize, not from the request
  // above; it then gives the grid the height it takes to fill its viewport.
  resize(width(), heightForWidth(width()));
  place();
}

std::vector<QWidget*> CardGrid::cards() const {
  std::vector<QWidget*> made;
  made.reserve(_made.size());
  for (const auto& [index, card] : _made) made.push_back(card);
  return made;
}

QWidget* CardGrid::card(int index) const {
  const auto found = _made.find(index);
  return found == _made.end() ? nullptr : found->second;
}

int CardGrid::columns() const { return std::max(1, _columns ? _columns() : 1); }

QSize CardGrid::cellSize(int width) const {
  const int n = columns();
  const double cellWidth = std::max(0.0, double(width - _shape.gap * (n - 1)) / n);
  const double cellHeight = _shape.aspectRatio > 0 ? cellWidth / _shape.aspectRatio : _shape.fixedHeight;
  return QSize(int(std::floor(cellWidth)), int(std::floor(cellHeight)));
}

QRect CardGrid::cellRect(int index) const {
  const QSize cell = cellSize(width());
  const int n = columns();
  return QRect(QPoint(index % n * (cell.width() + _shape.gap), index / n * (cell.height() + _shape.gap)), cell);
}

int CardGrid::heightForWidth(int width) const {
  if (_count == 0) return 0;
  const int rows = (_count + columns() - 1) / columns();
  return rows * cellSize(width).height() + (rows - 1) * _shape.gap;
}

QSize CardGrid::sizeHint() const { return QSize(width(), heightForWidth(width())); }

bool CardGrid::event(QEvent* event) {
  // A scroll area takes the grid into its viewport after it was made: follow
  // the new parent's size, which is the size of the window onto the grid.
  if (event->type() == QEvent::ParentAboutToChange && parentWidget()) parentWidget()->removeEventFilter(this);
  if (event->type() == QEvent::ParentChange && parentWidget()) {
    parentWidget()->installEventFilter(this);
    place();
  }
  return QWidget::event(event);
}

bool CardGrid::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parentWidget() && event->type() == QEvent::Resize) place();
  return QWidget::eventFilter(watched, event);
}

void CardGrid::resizeEvent(QResizeEvent*) { place(); }

// Scrolling moves the grid under its viewport.
void CardGrid::moveEvent(QMoveEvent*) { place(); }

QRect CardGrid::shownRect() const {
  QRect shown = rect();
  if (const QWidget* parent = parentWidget()) shown &= QRect(mapFromParent(QPoint(0, 0)), parent->size());
  return shown;
}

void CardGrid::place() {
  const QSize cell = cellSize(width());
  const int n = columns();
  const int pitch = cell.height() + _shape.gap;
  QRect shown = shownRect();
  int first = 0;
  int last = -1;
  if (_count > 0 && pitch > 0 && cell.width() > 0 && !shown.isEmpty()) {
    // One row beyond each edge, so that a short scroll finds its cards made.
    shown.adjust(0, -pitch, 0, pitch);
    const int rows = (_count + n - 1) / n;
    const int firstRow = std::clamp(shown.top() / pitch, 0, rows - 1);
    const int lastRow = std::clamp(shown.bottom() / pitch, 0, rows - 1);
    first = firstRow * n;
    last = std::min(_count - 1, (lastRow + 1) * n - 1);
  }
  for (auto it = _made.begin(); it != _made.end();) {
    if (it->first < first || it->first > last) {
      drop(it->second);
      it = _made.erase(it);
    } else {
      ++it;
    }
  }
  for (int index = first; index <= last && _makeCard; ++index) {
    QWidget*& card = _made[index];
    if (!card) {
      card = _makeCard(index);
      card->setParent(this);
      card->setGeometry(cellRect(index));
      card->show();
    } else {
      card->setGeometry(cellRect(index));
    }
  }
}

void CardGrid::drop(QWidget* card) {
  // A card may be dropped from inside one of its own signals.
  card->hide();
  card->deleteLater();
}

}  // namespace kelvo::course_select
