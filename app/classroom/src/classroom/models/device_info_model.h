// One camera, microphone or speaker of a device list.
#pragma once

#include "toolkit/encodable_value.h"

#include <QString>

namespace kelvo::classroom {

struct DeviceInfoModel {
  QString deviceId;
  QString deviceName;

  // A missing key gives empty text; throws PayloadError for a value of another kind.
  static DeviceInfoModel fromJson(const toolkit::EncodableValue& payload);
  friend bool operator==(const DeviceInfoModel&, const DeviceInfoModel&) = default;
};

}  // namespace kelvo::classroom
