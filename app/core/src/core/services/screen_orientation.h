// The preferred screen orientation of the mobile layout. On a phone the
// system turns the screen; a desktop window that shows the mobile layout turns
// itself, so that the landscape pages can be seen there too.
#pragma once

class QWidget;

namespace kelvo {

bool isLandscape(const QWidget* context);
// Landscape-left on Android, landscape-right elsewhere: the same on a window.
void requestLandscape(QWidget* context);
void requestPortrait(QWidget* context);

}  // namespace kelvo
