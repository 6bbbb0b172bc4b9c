// The classroom's short notices: an icon and one line of text in a small box
// over the window, stacked downwards, removed after their lifetime or on
// request. They live in the window's overlay, not in the page, so the
// classroom page removes them all when it closes.
#pragma once

#include "core/views/overlay_layer.h"

#include <QPointer>
#include <QString>
#include <vector>

class QWidget;

namespace kelvo::classroom_ui {

// Distance of a notice's top from the top of the window: the vertical middle
// for a centred one, else 60 pixels per notice already listed plus 60.
int noticeTop(bool centred, int listedNotices, int windowHeight);

class EasyOverlay {
public:
  // One notice as its caller keeps it to remove it early; an empty entry
  // names nothing.
  struct Entry {
    QPointer<OverlayLayer> layer;
    OverlayLayer::NoticeId id = 0;

    explicit operator bool() const { return id != 0; }
    friend bool operator==(const Entry& a, const Entry& b) { return a.layer == b.layer && a.id == b.id; }
  };

  static EasyOverlay& instance();

  // Shows `text` with the image `icon` in the overlay of `context`'s window
  // for `lifetimeSeconds` (0 or less: until removed).
  Entry showOverlay(QWidget* context, const QString& icon, bool centred, int lifetimeSeconds, const QString& text);
  // An empty entry, or one no longer listed, is ignored.
  void removeOverlay(const Entry& entry);
  void removeAll();

  int listedCount() const { return static_cast<int>(_entries.size()); }
  const std::vector<Entry>& entries() const { return _entries; }

private:
  EasyOverlay() = default;
  bool take(const Entry& entry);

  std::vector<Entry> _entries;
};

}  // namespace kelvo::classroom_ui
