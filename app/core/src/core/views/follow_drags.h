// Scrolled areas of the mobile layout that follow a finger or a mouse drag and
// flick on, with Qt's kinetic scroller.
#pragma once

class QAbstractScrollArea;
class QScroller;

namespace kelvo {

// Makes `area` scroll with drags on its viewport: by mouse, and by finger
// through the mouse events Qt makes of touches that no widget takes. A drag of
// more than a few millimetres, in any direction, moves the content and never
// reaches the widget under it; a shorter press reaches it as a tap when it ends
// or after a quarter of a second. The content stops at its ends. Calling it
// again changes nothing. Returns the area's scroller.
QScroller* followDrags(QAbstractScrollArea* area);

}  // namespace kelvo
