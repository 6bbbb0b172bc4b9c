// The fading-circle loading indicator: twelve dots whose brightness runs
// round once per period.
#pragma once

#include <QTimer>
#include <QWidget>
#include <chrono>

namespace kelvo::lessons {

class LoadingSpinner : public QWidget {
  Q_OBJECT
public:
  explicit LoadingSpinner(QWidget* parent = nullptr, std::chrono::milliseconds period = std::chrono::milliseconds(1200),
                          QColor color = Qt::white);

protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

private:
  QTimer _tick;
  QColor _color;
  int _step = 0;
};

}  // namespace kelvo::lessons
