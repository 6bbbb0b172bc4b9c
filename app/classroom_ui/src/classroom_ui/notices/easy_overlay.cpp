/*
 * Places notices in a window's overlay layer and lists those still showing, in one instance shared
 * by all callers. Whoever ends a notice, its timer or a caller, first has to take it off the list,
 * so a second attempt finds nothing to do.
 */
#include "classroom_ui/notices/easy_overlay.h"

#include "classroom_ui/assets/room_images.h"
#include "core/log/log.h"
#include "core/services/clock.h"

#include <QWidget>
#include <algorithm>
#include <chrono>

namespace kelvo::classroom_ui {

namespace {

constexpr int iconSize = 18;

// Prefers the layer that is a direct child of the context's window. A null context, or a window
// without such a layer, gets the current one.
OverlayLayer* overlayOf(QWidget* context) {
  if (context) {
    if (auto* layer = context->window()->findChild<OverlayLayer*>(QString(), Qt::FindDirectChildrenOnly)) {
      return layer;
    }
  }
  return OverlayLayer::current();
}

}  // namespace

int noticeTop(bool centred, int listedNotices, int windowHeight) {
  if (centred) return (windowHeight - OverlayLayer::placedNoticeHeight) / 2;
  // With two notices listed the next starts at 60 * 3 = 180. Centred notices count as listed too.
  return 60 * (listedNotices + 1);
}

EasyOverlay& EasyOverlay::instance() {
  static EasyOverlay overlay;
  return overlay;
}

EasyOverlay::Entry EasyOverlay::showOverlay(QWidget* context, const QString& icon, bool centred, int lifetimeSeconds,
                                            const QString& text) {
  OverlayLayer* layer = overlayOf(context);
  if (!layer) {
    logW(QStringLiteral("[RoomUI] "), QStringLiteral("no overlay for the notice ") + text);
    return {};
  }
  const int windowHeight = context ? context->window()->height() : layer->height();
  OverlayLayer::PlacedNotice notice;
  notice.text = text;
  notice.icon = roomImage(icon, iconSize);
  notice.top = noticeTop(centred, listedCount(), windowHeight);
  const Entry entry{layer, layer->addPlacedNotice(notice)};
  _entries.push_back(entry);
  if (lifetimeSeconds > 0) {
    Clock::instance().singleShot(std::chrono::seconds(lifetimeSeconds), layer, [this, entry] {
      if (take(entry)) entry.layer->removePlacedNotice(entry.id);
    });
  }
  return entry;
}

void EasyOverlay::removeOverlay(const Entry& entry) {
  if (!entry || !take(entry)) return;
  // The layer pointer is null once the layer is destroyed; the entry has left the list all the
  // same.
  if (entry.layer) entry.layer->removePlacedNotice(entry.id);
}

void EasyOverlay::removeAll() {
  for (const Entry& entry : _entries) {
    if (entry.layer) entry.layer->removePlacedNotice(entry.id);
  }
  _entries.clear();
}

bool EasyOverlay::take(const Entry& entry) {
  const auto found = std::find(_entries.begin(), _entries.end(), entry);
  if (found == _entries.end()) return false;
  _entries.erase(found);
  return true;
}

}  // namespace kelvo::classroom_ui
