/*
 * Reads a device's id and name through PayloadReader, which treats null like a missing key, so
 * both end as empty text.
 */
#include "classroom/models/device_info_model.h"

#include "classroom/models/payload_reader.h"

namespace kelvo::classroom {

DeviceInfoModel DeviceInfoModel::fromJson(const toolkit::EncodableValue& payload) {
  const PayloadReader read(payload);
  return {read.text("deviceId").value_or(QString()), read.text("deviceName").value_or(QString())};
}

}  // namespace kelvo::classroom
