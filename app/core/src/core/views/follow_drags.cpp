#include "core/views/follow_drags.h"

#include <QAbstractScrollArea>
#include <QScroller>
#include <QScrollerProperties>

namespace kelvo {

QScroller* followDrags(QAbstractScrollArea* area) {
  QWidget* viewport = area->viewport();
  if (QScroller::hasScroller(viewport) && QScroller::grabbedGesture(viewport)) return QScroller::scroller(viewport);
  // The mouse gesture serves fingers too; it is also the one that holds a
  // press back until it knows whether a drag follows.
  QScroller::grabGesture(viewport, QScroller::LeftMouseButtonGesture);
  QScroller* scroller = QScroller::scroller(viewport);
  QScrollerProperties properties = scroller->scrollerProperties();
  // A drag the scroller does not take is handed to the row under it as a
  // click, so it takes every direction, also where there is nothing to scroll
  // (sideways, or a list shorter than its area)...
  const QVariant always = QVariant::fromValue(QScrollerProperties::OvershootAlwaysOn);
  properties.setScrollMetric(QScrollerProperties::HorizontalOvershootPolicy, always);
  properties.setScrollMetric(QScrollerProperties::VerticalOvershootPolicy, always);
  // ...while the content never moves past its ends: a pull at the top belongs
  // to pull-to-refresh, a swipe across to the drawer that holds the list.
  properties.setScrollMetric(QScrollerProperties::OvershootDragResistanceFactor, 0.0);
  properties.setScrollMetric(QScrollerProperties::OvershootScrollDistanceFactor, 0.0);
  scroller->setScrollerProperties(properties);
  return scroller;
}

}  // namespace kelvo
