// The latest video statistics of a stream, from the engine's statistics events.
#pragma once

#include "toolkit/encodable_value.h"

#include <QString>
#include <optional>

namespace kelvo::classroom {

struct StatsModel {
  std::optional<QString> uid;
  std::optional<QString> streamName;
  std::optional<qint64> bitrate;
  std::optional<qint64> frameRate;
  std::optional<qint64> width;
  std::optional<qint64> height;
  std::optional<QString> localIp;
  std::optional<QString> remoteIp;
  std::optional<double> jitterBufferDelay;
  std::optional<double> audioPacketLost;
  std::optional<double> audioPacketTotalCount;
  std::optional<double> videoPacketLost;
  std::optional<double> videoPacketTotalCount;
  std::optional<double> audioLossRate;
  std::optional<double> videoLossRate;

  // Throws PayloadError for a value of another kind.
  static StatsModel fromJson(const toolkit::EncodableValue& payload);
};

}  // namespace kelvo::classroom
