/*
 * Subtracts a menu's row heights from the window height: at 800 high, two inputs and one output
 * put the audio menu's top at 493.
 */
#include "classroom_ui/bars/device_menu_geometry.h"

namespace kelvo::classroom_ui {

QPoint audioMenuOrigin(int arrowLeft, int windowHeight, int inputDevices, int outputDevices) {
  return {arrowLeft - 210, windowHeight - 91 - 78 - (inputDevices + outputDevices + 2) * 30 + 12};
}

QPoint cameraMenuOrigin(int arrowLeft, int windowHeight, int cameras) {
  return {arrowLeft - 210, windowHeight - 90 - 39 - cameras * 30 + 12};
}

}  // namespace kelvo::classroom_ui
