// A player's seek slider: a press anywhere jumps to the value under the
// pointer, a drag follows it and the release ends the change, so a click on the
// track or on the thumb is a seek like any drag; the track is drawn with
// BalanceShape, the played part highlighted.
#pragma once

#include <QColor>
#include <QSlider>

namespace kelvo::lessons {

struct SeekSliderLook {
  QColor played;
  QColor rest;
  QColor thumb;
  double trackHeight = 4;
  double thumbRadius = 6;
};

class SeekSlider : public QSlider {
  Q_OBJECT
public:
  explicit SeekSlider(SeekSliderLook look, QWidget* parent = nullptr);

  // The value under the horizontal position x, and where a value's thumb sits.
  int valueAt(double x) const;
  double thumbCentre(int value) const;
  QSize sizeHint() const override;

Q_SIGNALS:
  void changeStarted();
  void changed(int value);
  void changeEnded(int value);

protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

private:
  void moveTo(double x);

  SeekSliderLook _look;
  bool _changing = false;
};

}  // namespace kelvo::lessons
