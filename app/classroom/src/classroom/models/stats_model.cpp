/*
 * Copies an engine statistics map into StatsModel field by field. A missing key stays unset, which
 * keeps "not reported" apart from a reported 0, and a value of the wrong kind abandons the whole
 * model.
 */
#include "classroom/models/stats_model.h"

#include "classroom/models/payload_reader.h"

namespace kelvo::classroom {

StatsModel StatsModel::fromJson(const toolkit::EncodableValue& payload) {
  const PayloadReader read(payload);
  StatsModel stats;
  stats.uid = read.text("uid");
  stats.streamName = read.text("streamName");
  stats.bitrate = read.integer("bitrate");
  stats.frameRate = read.integer("frameRate");
  stats.width = read.integer("width");
  stats.height = read.integer("height");
  stats.localIp = read.text("localIp");
  stats.remoteIp = read.text("remoteIp");
  // From here on the values are read as number, which also accepts an integer, so a count sent as
  // 3 becomes 3.0.
  stats.jitterBufferDelay = read.number("jitterBufferDelay");
  stats.audioPacketLost = read.number("audioPacketLost");
  stats.audioPacketTotalCount = read.number("audioPacketTotalCount");
  stats.videoPacketLost = read.number("videoPacketLost");
  stats.videoPacketTotalCount = read.number("videoPacketTotalCount");
  stats.audioLossRate = read.number("audioLossRate");
  stats.videoLossRate = read.number("videoLossRate");
  return stats;
}

}  // namespace kelvo::classroom
