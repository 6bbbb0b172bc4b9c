// What happened to the own screen or window share, from the engine.
#pragma once

#include "toolkit/encodable_value.h"

#include <QString>
#include <optional>

namespace kelvo::classroom {

struct ExtraStreamEventModel {
  std::optional<QString> uid;
  std::optional<QString> streamName;
  // An ExtraStreamEventEnum index.
  std::optional<qint64> event;

  // Throws PayloadError for a value of another kind.
  static ExtraStreamEventModel fromJson(const toolkit::EncodableValue& payload);
};

}  // namespace kelvo::classroom
