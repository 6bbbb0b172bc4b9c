/*
 * Reads the fields through PayloadReader; a missing or null one stays unset, and the event index
 * is not checked against its enumeration.
 */
#include "classroom/models/extra_stream_event_model.h"

#include "classroom/models/payload_reader.h"

namespace kelvo::classroom {

ExtraStreamEventModel ExtraStreamEventModel::fromJson(const toolkit::EncodableValue& payload) {
  const PayloadReader read(payload);
  return {read.text("uid"), read.text("streamName"), read.integer("event")};
}

}  // namespace kelvo::classroom
