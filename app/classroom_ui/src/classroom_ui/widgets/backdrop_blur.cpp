/*
 * Blurs an image by rendering it off screen through a graphics scene that carries a blur effect.
 */
#include "classroom_ui/widgets/backdrop_blur.h"

#include <QGraphicsBlurEffect>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QPainter>
#include <QWidget>

namespace kelvo::classroom_ui {

QImage blurred(const QImage& image, double radius) {
  if (image.isNull()) return image;
  QGraphicsScene scene;
  // The scene takes ownership of the item and the item of the effect, so both go with the scene.
  auto* item = new QGraphicsPixmapItem(QPixmap::fromImage(image));
  auto* effect = new QGraphicsBlurEffect;
  effect->setBlurRadius(radius);
  effect->setBlurHints(QGraphicsBlurEffect::QualityHint);
  item->setGraphicsEffect(effect);
  scene.addItem(item);
  QImage result(image.size(), QImage::Format_ARGB32_Premultiplied);
  result.fill(Qt::transparent);
  QPainter painter(&result);
  // The source rectangle is the image's own, so the picture keeps its scale and the blur's spill
  // beyond the edges is cut off.
  scene.render(&painter, QRectF(), QRectF(0, 0, image.width(), image.height()));
  return result;
}

QImage blurredBackdrop(QWidget* source, const QRect& area, double radius) {
  if (!source || area.isEmpty()) return {};
  return blurred(source->grab(area).toImage(), radius);
}

}  // namespace kelvo::classroom_ui
