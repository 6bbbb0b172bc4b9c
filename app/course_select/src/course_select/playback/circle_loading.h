// The small ring that turns while a download runs: a circle stroked with a
// sweep from a faint to a full blue, one turn per second.
#pragma once

#include <QWidget>

class QVariantAnimation;

namespace kelvo::course_select {

class CircleLoading : public QWidget {
  Q_OBJECT
public:
  explicit CircleLoading(int size = 15, QWidget* parent = nullptr);

  // The ring's turn in degrees, 0 to 360.
  double angle() const { return _angle; }
  bool isTurning() const;

protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

private:
  QVariantAnimation* _turn;  // a child
  double _angle = 0;
};

}  // namespace kelvo::course_select
