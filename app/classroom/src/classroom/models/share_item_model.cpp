/*
 * Turns the engine's screen and window entries into one share item type. Both factories set the
 * mode and the id from their own key and leave the thumbnail to a common helper.
 */
#include "classroom/models/share_item_model.h"

#include "classroom/models/payload_reader.h"

namespace kelvo::classroom {

namespace {
// An absent texture id or size becomes 0, while a value of the wrong kind throws and drops the
// item.
void readThumbnail(const PayloadReader& read, ShareItemModel& item) {
  item.textureId = read.integer("textureId").value_or(0);
  item.width = read.integer("width").value_or(0);
  item.height = read.integer("height").value_or(0);
}
}  // namespace

ShareItemModel ShareItemModel::fromScreen(const toolkit::EncodableValue& payload, int position) {
  const PayloadReader read(payload);
  ShareItemModel item;
  item.streamMode = StreamMode::screen;
  item.itemId = read.integer("screenId").value_or(0);
  // The caller's number becomes the name, so position 2 gives "2".
  item.name = QString::number(position);
  item.desc = QStringLiteral("桌面");
  readThumbnail(read, item);
  return item;
}

ShareItemModel ShareItemModel::fromWindow(const toolkit::EncodableValue& payload) {
  const PayloadReader read(payload);
  ShareItemModel item;
  item.streamMode = StreamMode::window;
  item.itemId = read.integer("windowId").value_or(0);
  item.name = read.text("windowName").value_or(QString());
  item.desc = read.text("applicationName").value_or(QString());
  readThumbnail(read, item);
  return item;
}

}  // namespace kelvo::classroom
