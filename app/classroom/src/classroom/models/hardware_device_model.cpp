/*
 * Reads the fields through PayloadReader, leaving missing or null ones unset and passing the
 * numbers on without a range check.
 */
#include "classroom/models/hardware_device_model.h"

#include "classroom/models/payload_reader.h"

namespace kelvo::classroom {

HardwareDeviceModel HardwareDeviceModel::fromJson(const toolkit::EncodableValue& payload) {
  const PayloadReader read(payload);
  return {read.text("deviceId"), read.text("deviceName"), read.integer("deviceType"), read.integer("state")};
}

}  // namespace kelvo::classroom
