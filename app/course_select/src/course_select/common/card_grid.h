// Cards in rows of a given number of columns with 20 px gaps; a cell is as
// wide as the columns allow and either of a fixed height or of a fixed ratio.
#pragma once

#include <QWidget>
#include <functional>
#include <vector>

namespace kelvo::course_select {

class CardGrid : public QWidget {
  Q_OBJECT
public:
  struct Shape {
    double aspectRatio = 0;  // width / height; 0 for a fixed height
    int fixedHeight = 0;
  };
  CardGrid(std::function<int()> columns, Shape shape, QWidget* parent = nullptr);

  // Takes the cards (children from then on) in order, replacing the earlier ones.
  void setCards(const std::vector<QWidget*>& cards);
  const std::vector<QWidget*>& cards() const { return _cards; }
  int columns() const;
  static constexpr int gap = 20;

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;

protected:
  void resizeEvent(QResizeEvent* event) override;

private:
  QSize cellSize(int width) const;
  void place();

  std::function<int()> _columns;
  Shape _shape;
  std::vector<QWidget*> _cards;
};

}  // namespace kelvo::course_select
