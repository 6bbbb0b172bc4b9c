// A screen or window that can be shared, with its thumbnail texture.
#pragma once

#include "classroom/models/room_enums.h"
#include "toolkit/encodable_value.h"

#include <QString>

namespace kelvo::classroom {

struct ShareItemModel {
  StreamMode streamMode = StreamMode::screen;
  // The screen's or the window's id.
  qint64 itemId = 0;
  QString name;
  QString desc;
  qint64 textureId = 0;
  qint64 width = 0;
  qint64 height = 0;

  // Screen `position` of a screen list: named by its position, described as the desktop.
  static ShareItemModel fromScreen(const toolkit::EncodableValue& payload, int position);
  static ShareItemModel fromWindow(const toolkit::EncodableValue& payload);
};

}  // namespace kelvo::classroom
