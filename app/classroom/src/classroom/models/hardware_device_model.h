// A device that was plugged, removed or became the default, from the engine's
// device events.
#pragma once

#include "toolkit/encodable_value.h"

#include <QString>
#include <optional>

namespace kelvo::classroom {

struct HardwareDeviceModel {
  std::optional<QString> deviceId;
  std::optional<QString> deviceName;
  // 0 input, 1 output.
  std::optional<qint64> deviceType;
  // 1: the device was removed.
  std::optional<qint64> state;

  // Throws PayloadError for a value of another kind.
  static HardwareDeviceModel fromJson(const toolkit::EncodableValue& payload);
};

}  // namespace kelvo::classroom
