/*
 * Judges and changes orientation by comparing the width and height of the top-level window around
 * a widget; a null widget counts as not landscape and requests on it do nothing.
 */
#include "core/services/screen_orientation.h"

#include <QWidget>

namespace kelvo {

bool isLandscape(const QWidget* context) {
  const QWidget* window = context ? context->window() : nullptr;
  return window && window->width() > window->height();
}

void requestLandscape(QWidget* context) {
  QWidget* window = context ? context->window() : nullptr;
  // Swaps the sides, so 400 x 800 becomes 800 x 400.
  if (window && window->width() < window->height()) window->resize(window->height(), window->width());
}

void requestPortrait(QWidget* context) {
  QWidget* window = context ? context->window() : nullptr;
  if (window && window->width() > window->height()) window->resize(window->height(), window->width());
}

}  // namespace kelvo
