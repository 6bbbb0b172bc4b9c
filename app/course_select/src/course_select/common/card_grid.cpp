#include "course_select/common/card_grid.h"

#include <algorithm>
#include <cmath>

namespace kelvo::course_select {

CardGrid::CardGrid(std::function<int()> columns, Shape shape, QWidget* parent)
    : QWidget(parent), _columns(std::move(columns)), _shape(shape) {
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
}

void CardGrid::setCards(const std::vector<QWidget*>& cards) {
  for (QWidget* card : _cards) {
    card->hide();
    card->deleteLater();
  }
  _cards = cards;
  for (QWidget* card : _cards) {
    card->setParent(this);
    card->show();
  }
  updateGeometry();
  place();
}

int CardGrid::columns() const { return std::max(1, _columns ? _columns() : 1); }

QSize CardGrid::cellSize(int width) const {
  const int n = columns();
  const double cellWidth = std::max(0.0, double(width - gap * (n - 1)) / n);
  const double cellHeight = _shape.aspectRatio > 0 ? cellWidth / _shape.aspectRatio : _shape.fixedHeight;
  return QSize(int(std::floor(cellWidth)), int(std::floor(cellHeight)));
}

int CardGrid::heightForWidth(int width) const {
  if (_cards.empty()) return 0;
  const int rows = int((_cards.size() + columns() - 1) / columns());
  return rows * cellSize(width).height() + (rows - 1) * gap;
}

QSize CardGrid::sizeHint() const { return QSize(width(), heightForWidth(width())); }

void CardGrid::resizeEvent(QResizeEvent*) { place(); }

void CardGrid::place() {
  const QSize cell = cellSize(width());
  const int n = columns();
  for (size_t i = 0; i < _cards.size(); ++i) {
    const int row = int(i) / n;
    const int column = int(i) % n;
    _cards[i]->setGeometry(column * (cell.width() + gap), row * (cell.height() + gap), cell.width(), cell.height());
  }
}

}  // namespace kelvo::course_select
