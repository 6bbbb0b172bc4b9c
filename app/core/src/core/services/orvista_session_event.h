// The events of a camera-cloud device session, decoded from the maps of the
// session's event channel.
#pragma once

#include "toolkit/encodable_value.h"

#include <QString>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <variant>
#include <vector>

namespace kelvo {

enum class OrvistaRtcSessionEventType { success, busy, reject, timeout, noSupportSpyRtc, unknownResult };
QString toString(OrvistaRtcSessionEventType type);

struct OrvistaSeekCompletion {};
struct OrvistaRecordPlayComplete {};
struct OrvistaSessionError {
  std::optional<int64_t> code;
  QString toString() const;
};
struct OrvistaRecordPlaybackRate {
  std::optional<double> rate;
  QString toString() const;
};
struct OrvistaVerifyToken {
  std::optional<int64_t> result;
  QString toString() const;
};
struct OrvistaRecordUpdateCurrentTimestamp {
  std::optional<int64_t> currentTimestamp;
};
struct OrvistaRecordTimeline {
  std::optional<int64_t> startTimeMs;
  std::optional<int64_t> durationMs;
  int64_t recordType = 0;
};
struct OrvistaRecordTimelines {
  std::vector<OrvistaRecordTimeline> timelines;
};
struct OrvistaRtcSessionEvent {
  OrvistaRtcSessionEventType type;
};

using OrvistaSessionEvent =
    std::variant<OrvistaSeekCompletion, OrvistaRecordPlayComplete, OrvistaSessionError, OrvistaRecordPlaybackRate,
                 OrvistaVerifyToken, OrvistaRecordUpdateCurrentTimestamp, OrvistaRecordTimelines,
                 OrvistaRtcSessionEvent>;

// A payload value of the wrong type.
class SessionEventDecodeError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// Nothing for a value that is not a map, an unknown name or an unknown
// "rtcSession" type; throws SessionEventDecodeError for a mistyped payload.
std::optional<OrvistaSessionEvent> decodeOrvistaSessionEvent(const toolkit::EncodableValue& value);

}  // namespace kelvo
