/*
 * Decodes a relay event's map; the braces fill RelayModel by position, following its field order.
 */
#include "classroom/models/relay_model.h"

#include "classroom/models/payload_reader.h"

namespace kelvo::classroom {

RelayModel RelayModel::fromJson(const toolkit::EncodableValue& payload) {
  const PayloadReader read(payload);
  return {read.text("uid"), read.text("streamName"), read.text("relaySN")};
}

}  // namespace kelvo::classroom
