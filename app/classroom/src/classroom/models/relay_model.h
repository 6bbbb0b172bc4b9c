// The relay id that the engine gives a published stream.
#pragma once

#include "toolkit/encodable_value.h"

#include <QString>
#include <optional>

namespace kelvo::classroom {

struct RelayModel {
  std::optional<QString> uid;
  std::optional<QString> streamName;
  std::optional<QString> relaySN;

  // Throws PayloadError for a value of another kind.
  static RelayModel fromJson(const toolkit::EncodableValue& payload);
};

}  // namespace kelvo::classroom
