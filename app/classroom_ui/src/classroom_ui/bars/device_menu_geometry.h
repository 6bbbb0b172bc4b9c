// Where the bottom bar's device menus open, in window coordinates: 210 pixels
// left of their arrow and high enough that their rows end just above the bar.
#pragma once

#include <QPoint>

namespace kelvo::classroom_ui {

// The microphone and speaker menu: two title rows (39 each), a row per
// device and one system-default row per section (30 each).
QPoint audioMenuOrigin(int arrowLeft, int windowHeight, int inputDevices, int outputDevices);
// The camera menu: one title row and a row per camera.
QPoint cameraMenuOrigin(int arrowLeft, int windowHeight, int cameras);

}  // namespace kelvo::classroom_ui
