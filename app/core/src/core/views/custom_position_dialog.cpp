/*
 * Draws a decorated box with its shadows somewhere inside a larger widget and keeps a child widget
 * in it. Geometry is worked out on demand: placement gives the corner, boxGeometry the final
 * rectangle, and shownBoxGeometry adds the entry offset. placeChild and paintEvent both start from
 * shownBoxGeometry, so child and box move together while the animation changes _entry.
 */
#include "core/views/custom_position_dialog.h"

#include <QPainter>
#include <QPainterPath>
#include <QVariant>
#include <QVariantAnimation>
#include <algorithm>
#include <cmath>

namespace kelvo {

namespace {

// A soft shadow: rings around the box that fade out over the blur radius.
void paintShadow(QPainter& painter, const QRectF& box, double radius, const BoxShadow& shadow) {
  const QRectF cast = box.translated(shadow.offset);
  // At least one ring, so a blur of 0 paints one plain copy at the full alpha. A blur of 4 gives 4
  // rings that grow by 2, 1.5, 1 and 0.5; they overlap in the middle, so each carries a quarter of
  // the alpha and the shadow thins outwards.
  const int rings = std::max(1, int(std::ceil(shadow.blurRadius)));
  QColor ring = shadow.color;
  ring.setAlphaF(shadow.color.alphaF() / rings);
  painter.setPen(Qt::NoPen);
  painter.setBrush(ring);
  for (int i = rings; i >= 1; --i) {
    const double grow = shadow.blurRadius * i / rings / 2;
    painter.drawRoundedRect(cast.adjusted(-grow, -grow, grow, grow), radius + grow, radius + grow);
  }
}

}  // namespace

CustomPositionDialog::CustomPositionDialog(QWidget* child, BoxDecoration decoration, double width, Options options,
                                           QWidget* parent)
    : QWidget(parent), _child(child), _decoration(std::move(decoration)), _width(width), _options(options),
      _entryAnimation(new QVariantAnimation(this)) {
  setProperty("kelvoFillsRoute", true);
  setAttribute(Qt::WA_NoSystemBackground);
  // The dialog becomes the child's parent and so deletes it.
  _child->setParent(this);
  _entryAnimation->setDuration(entryMs);
  _entryAnimation->setEasingCurve(QEasingCurve::OutQuad);
  _entryAnimation->setStartValue(0.0);
  _entryAnimation->setEndValue(1.0);
  connect(_entryAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
    _entry = value.toDouble();
    placeChild();
    update();
  });
  connect(_entryAnimation, &QVariantAnimation::finished, this, [this] {
    _entry = 1;
    placeChild();
    update();
  });
}

QPointF CustomPositionDialog::placement(QSizeF screen, double width, double height,
                                        const std::optional<RelativeRect>& position) {
  const double w = screen.width();
  const double h = screen.height();
  if (!position) return {(w - width) / 2, (h - height) / 2};
  double x = margin;
  // Values of 0 or less count as not given, and left goes before right. In a window 800 wide, a
  // box of 200 with left 650 would pass the margin and moves to 590. With right 50 it stands at
  // 550; a right that does not fit leaves x at the margin. The height follows the same rules, top
  // before bottom.
  if (position->left > 0) {
    x = w <= position->left + width + margin ? w - width - margin : position->left;
  } else if (position->right > 0 && w > position->right + width + margin) {
    x = w - position->right - width;
  }
  double y = margin;
  if (position->top > 0) {
    y = h <= position->top + height + margin ? h - height - margin : position->top;
  } else if (position->bottom > 0 && h > position->bottom + height + margin) {
    y = h - position->bottom - height;
  }
  return {x, y};
}

QRect CustomPositionDialog::boxGeometry() const {
  double boxWidth = _width;
  double boxHeight = _options.height;
  if (_options.minHeight > 0) {
    boxHeight = qMax(_options.minHeight, double(_child->sizeHint().height()));
  } else if (const std::optional<BoxConstraints>& limits = _options.constraints) {
    // std::clamp needs a lower bound that is not above the upper one, so a maximum below the
    // minimum is raised to it.
    boxWidth = std::clamp(boxWidth, limits->minWidth, std::max(limits->minWidth, limits->maxWidth));
    boxHeight = std::clamp(boxHeight, limits->minHeight, std::max(limits->minHeight, limits->maxHeight));
  }
  // A placed box is placed by its given `width` and `height`, also when it
  // grows from minHeight or is held by constraints; a centred one by its size.
  const QPointF at = _options.position ? placement(size(), _width, _options.height, _options.position)
                                       : placement(size(), boxWidth, boxHeight, std::nullopt);
  return QRectF(at, QSizeF(boxWidth, boxHeight)).toRect();
}

// At _entry 0 the box stands 12 pixels lower, at 0.5 it stands 6 lower.
QRect CustomPositionDialog::shownBoxGeometry() const {
  // The box rises into its place, slowing down as it arrives.
  return boxGeometry().translated(0, qRound((1 - _entry) * entryRise));
}

void CustomPositionDialog::showEvent(QShowEvent*) {
  // A second show neither restarts a running entry nor repeats a finished one.
  if (_entryAnimation->state() == QAbstractAnimation::Running || _entry >= 1) return;
  _entryAnimation->start();
}

void CustomPositionDialog::placeChild() {
  const QRect box = shownBoxGeometry();
  // A box that grows from minHeight takes its height from the child's own hint, so the child fills
  // it without padding.
  _child->setGeometry(_options.minHeight > 0 ? box : box.marginsRemoved(_options.padding));
}

void CustomPositionDialog::resizeEvent(QResizeEvent*) { placeChild(); }

void CustomPositionDialog::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRect box = shownBoxGeometry();
  for (const BoxShadow& shadow : _decoration.shadows) paintShadow(p, box, _decoration.radius, shadow);
  p.setPen(_decoration.borderColor);
  p.setBrush(_decoration.color);
  p.drawRoundedRect(box, _decoration.radius, _decoration.radius);
}

}  // namespace kelvo
