// What lies behind a dialog, grabbed and blurred, for a frosted backdrop.
#pragma once

#include <QImage>
#include <QRect>

class QWidget;

namespace kelvo::classroom_ui {

// `image` blurred with the given radius in both directions.
QImage blurred(const QImage& image, double radius);
// The part `area` (in `source`'s coordinates) of what `source` shows, blurred.
QImage blurredBackdrop(QWidget* source, const QRect& area, double radius);

}  // namespace kelvo::classroom_ui
