// The texture that shows a rendered stream, from the engine's render events.
#pragma once

#include "toolkit/encodable_value.h"

#include <QString>
#include <optional>

namespace kelvo::classroom {

struct TextureModel {
  std::optional<QString> uid;
  std::optional<QString> streamName;
  std::optional<qint64> textureId;
  std::optional<qint64> width;
  std::optional<qint64> height;

  // Throws PayloadError for a value of another kind.
  static TextureModel fromJson(const toolkit::EncodableValue& payload);
};

}  // namespace kelvo::classroom
