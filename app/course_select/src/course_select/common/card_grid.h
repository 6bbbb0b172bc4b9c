// Cards in rows of a given number of columns; a cell is as wide as the columns
// allow and either of a fixed height or of a fixed ratio. A card is made only
// when its cell comes into view and dropped when it leaves, so that a long
// list costs what the screen shows, not what the backend sent.
#pragma once

#include <QWidget>
#include <functional>
#include <map>
#include <vector>

namespace kelvo::course_select {

class CardGrid : public QWidget {
  Q_OBJECT
public:
  struct Shape {
    double aspectRatio = 0;  // width / height; 0 for a fixed height
    int fixedHeight = 0;
    int gap = 20;  // between rows and between columns
  };
  // Makes the card of one index; the grid owns it from then on.
  using CardFactory = std::function<QWidget*(int index)>;

  CardGrid(std::function<int()> columns, Shape shape, QWidget* parent = nullptr);

  // Replaces the cards by `count` cards that `makeCard` makes as they come into view.
  void setCards(int count, CardFactory makeCard);
  int count() const { return _count; }
  // The cards made at present (those in or near the view), in index order.
  std::vector<QWidget*> cards() const;
  // The card of `index`, or null while it is out of view.
  QWidget* card(int index) const;
  // Where the card of `index` sits, in the grid's coordinates.
  QRect cellRect(int index) const;
  int columns() const;

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;

protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void moveEvent(QMoveEvent* event) override;

private:
  QSize cellSize(int width) const;
  // The part of the grid that its parent shows (a scroll area's viewport shows a window of it).
  QRect shownRect() const;
  // Makes the cards that have come into view, drops those that have left and places the rest.
  void place();
  void drop(QWidget* card);

  std::function<int()> _columns;
  Shape _shape;
  int _count = 0;
  CardFactory _makeCard;
  std::map<int, QWidget*> _made;  // children, by index
};

}  // namespace kelvo::course_select
