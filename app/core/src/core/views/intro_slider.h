// A horizontally paging slide show with page dots and a done button.
#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <vector>

class QPushButton;
class QVariantAnimation;

namespace kelvo {

struct Slide {
  QString backgroundImage;
  double backgroundOpacity = 0.0;  // black tint over the image
  QString title;
  QString description;
  std::function<void()> onCenterItemPress;
};

class IntroSlider : public QWidget {
  Q_OBJECT
public:
  IntroSlider(std::vector<Slide> slides, QString doneLabel, std::function<void()> onDonePress,
              QWidget* parent = nullptr);

  int currentPage() const;
  // The page position: whole numbers at rest, in between while a finger or
  // an animation moves the pages.
  double pageValue() const { return _value; }
  void goToPage(int page, bool animated = true);
  bool isDoneShown() const;
  // Left and right margins of the moving dot for page value `v`.
  static std::pair<double, double> movingDotMargins(int slides, double dotSize, double v, bool rightToLeft);

protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

private:
  void updateButtons();

  std::vector<Slide> _slides;
  std::function<void()> _onDonePress;
  QPushButton* _done;
  QVariantAnimation* _animation;
  double _value = 0.0;  // the page position; whole numbers when at rest
  QPointF _pressAt;
  double _pressValue = 0.0;  // the page position when the finger came down
  bool _dragging = false;    // the finger has moved far enough to page
  static constexpr double dotSize = 8.0;
  static constexpr double dragStart = 10.0;  // a finger that moves less taps
  static constexpr double pageTurn = 30.0;   // a swipe this long turns the page
};

}  // namespace kelvo
