/*
 * Paints full-size pages side by side and slides them by one number, _value, which also places the
 * moving dot and decides whether the done button shows. A drag writes it directly; goToPage writes
 * it at once or through the animation, whose ticks arrive in the constructor's lambda. Each write
 * is followed by updateButtons() and update(), so that button and picture agree with it. The press
 * records where finger and pages stood, and move and release measure from there.
 */
#include "core/views/intro_slider.h"

#include "core/views/asset_icons.h"

#include <QLinearGradient>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVariantAnimation>
#include <algorithm>
#include <cmath>

namespace kelvo {

namespace {
// The part of the locale name before the underscore is the language: "ar_EG" gives "ar". Only the
// moving dot uses this; the pages keep their order.
bool isRightToLeftLanguage() {
  static const QStringList languages = {"ar", "fa", "he", "ps", "ur"};
  return languages.contains(QLocale().name().section(QLatin1Char('_'), 0, 0));
}
}  // namespace

IntroSlider::IntroSlider(std::vector<Slide> slides, QString doneLabel, std::function<void()> onDonePress, QWidget* parent)
    : QWidget(parent), _slides(std::move(slides)), _onDonePress(std::move(onDonePress)),
      _done(new QPushButton(doneLabel, this)), _animation(new QVariantAnimation(this)) {
  _done->setStyleSheet(QStringLiteral("QPushButton { color: white; background: transparent; border-radius: 30px; }"
                                      "QPushButton:pressed { background: rgba(255,255,255,77); }"));
  connect(_done, &QPushButton::clicked, this, [this] {
    if (_onDonePress) _onDonePress();
  });
  _animation->setDuration(300);
  _animation->setEasingCurve(QEasingCurve::OutCubic);
  connect(_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    _value = v.toDouble();
    updateButtons();
    update();
  });
  updateButtons();
}

// Switches halfway between two pages: 1.4 is still page 1 and 1.5 is page 2, so the done button
// can appear during a drag.
int IntroSlider::currentPage() const { return int(std::lround(_value)); }

bool IntroSlider::isDoneShown() const { return _done->isVisible(); }

void IntroSlider::goToPage(int page, bool animated) {
  page = std::clamp(page, 0, int(_slides.size()) - 1);
  if (!animated) {
    _value = page;
    updateButtons();
    update();
    return;
  }
  _animation->stop();
  _animation->setStartValue(_value);
  _animation->setEndValue(double(page));
  _animation->start();
}

// One page step moves the dot by 2 * size. With 3 slides and size 8, v = 0.5 gives margins of 8
// and 24; the two add up to 32 for every v, and right-to-left swaps them.
std::pair<double, double> IntroSlider::movingDotMargins(int slides, double size, double v, bool rightToLeft) {
  const double left = v * 2 * size;
  const double right = (slides - 1) * 2 * size - v * 2 * size;
  return rightToLeft ? std::make_pair(right, left) : std::make_pair(left, right);
}

void IntroSlider::updateButtons() {
  const bool last = !_slides.empty() && currentPage() == int(_slides.size()) - 1;
  _done->setVisible(last);
}

void IntroSlider::resizeEvent(QResizeEvent*) {
  _done->setGeometry(width() - width() / 4 - 10, height() - 60, width() / 4, 50);
}

void IntroSlider::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  for (int i = 0; i < int(_slides.size()); ++i) {
    // At _value 0.25 and width 400, page 0 starts at -100 and page 1 at 300.
    const QRectF area(QPointF((i - _value) * width(), 0), QSizeF(size()));
    const Slide& slide = _slides[size_t(i)];
    const QPixmap image = slide.backgroundImage.isEmpty() ? QPixmap() : AssetIcons::pixmap(slide.backgroundImage, size());
    if (image.isNull()) {
      QLinearGradient amber(area.topLeft(), area.bottomRight());
      amber.setColorAt(0, QColor(0xFF, 0xC1, 0x07));
      amber.setColorAt(1, QColor(0xFF, 0x6F, 0x00));
      p.fillRect(area, amber);
    } else {
      p.drawPixmap(area.toRect(), image.scaled(size(), Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation));
    }
    if (slide.backgroundOpacity > 0) p.fillRect(area, QColor(0, 0, 0, int(255 * slide.backgroundOpacity)));
  }
  const int n = int(_slides.size());
  const double rowWidth = n * 2 * dotSize;
  // Each dot sits in the middle of a slot twice its size: 3 dots at width 400 make a row of 48
  // from x = 176, with dots at 180, 196 and 212.
  const double x0 = (width() - rowWidth) / 2;
  const double y = height() - 35;
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0, 0, 0, 128));
  for (int i = 0; i < n; ++i) p.drawEllipse(QRectF(x0 + dotSize / 2 + i * 2 * dotSize, y, dotSize, dotSize));
  const double left = movingDotMargins(n, dotSize, _value, isRightToLeftLanguage()).first;
  p.drawEllipse(QRectF(x0 + dotSize / 2 + left, y, dotSize, dotSize));
}

void IntroSlider::mousePressEvent(QMouseEvent* event) {
  _animation->stop();
  _pressAt = event->position();
  _pressValue = _value;
  _dragging = false;
}

void IntroSlider::mouseMoveEvent(QMouseEvent* event) {
  if (!(event->buttons() & Qt::LeftButton) || width() <= 0) return;
  const double dx = event->position().x() - _pressAt.x();
  // Once the drag has begun it goes on, even when the finger comes back to where it went down.
  if (!_dragging && std::abs(dx) < dragStart) return;
  _dragging = true;
  // The pages follow the finger, without going past the first or last one.
  _value = std::clamp(_pressValue - dx / width(), 0.0, std::max(0.0, double(_slides.size()) - 1));
  updateButtons();
  update();
}

void IntroSlider::mouseReleaseEvent(QMouseEvent* event) {
  const double dx = event->position().x() - _pressAt.x();
  // A press that stopped a running page animation settles the pages.
  if (_dragging || std::abs(dx) >= dragStart || _value != std::round(_value)) {
    _dragging = false;
    // A short swipe still turns the page; the pages then settle on a whole one.
    const int from = int(std::lround(_pressValue));
    int target = int(std::lround(_value));
    // On width 400, a 40 px swipe to the left from page 1 only reaches 1.1, which rounds back to
    // 1, so the target becomes 2. Past either end goToPage clamps it.
    if (std::abs(dx) >= pageTurn && target == from) target = from + (dx < 0 ? 1 : -1);
    goToPage(target);
    return;
  }
  const Slide& slide = _slides[size_t(currentPage())];
  if (slide.onCenterItemPress) slide.onCenterItemPress();
}

}  // namespace kelvo
