/*
 * Decodes a render event's texture; the initialiser is positional, so its order must match the
 * fields of TextureModel.
 */
#include "classroom/models/texture_model.h"

#include "classroom/models/payload_reader.h"

namespace kelvo::classroom {

TextureModel TextureModel::fromJson(const toolkit::EncodableValue& payload) {
  const PayloadReader read(payload);
  return {read.text("uid"), read.text("streamName"), read.integer("textureId"), read.integer("width"),
          read.integer("height")};
}

}  // namespace kelvo::classroom
