/*
 * Turns one value from the session's event channel into an alternative of the OrvistaSessionEvent
 * variant, and builds printable texts for several of the events. Decoding first reads the "event"
 * name, and that name decides which payload keys are looked up through the small field helpers.
 * These separate two cases: an absent or null payload becomes an empty optional, while a present
 * one of the wrong type raises SessionEventDecodeError. No state is kept between calls.
 */
#include "core/services/orvista_session_event.h"

#include <array>
#include <string>

namespace kelvo {

namespace {

using toolkit::EncodableList;
using toolkit::EncodableMap;
using toolkit::EncodableValue;

// Folds a missing key and an explicit null into nullptr, so callers need only one check. The
// pointer points into the map and is valid only as long as the map is.
const EncodableValue* field(const EncodableMap& map, const char* key) {
  const auto found = map.find(EncodableValue(key));
  if (found == map.end() || found->second.IsNull()) return nullptr;
  return &found->second;
}

std::optional<int64_t> intField(const EncodableMap& map, const char* key) {
  const EncodableValue* value = field(map, key);
  if (!value) return std::nullopt;
  if (auto number = value->LongValue()) return number;
  throw SessionEventDecodeError(std::string("session event field ") + key + " is not an integer");
}

// Only a value held as a double passes; a rate encoded as the integer 2 throws instead of being
// widened.
std::optional<double> doubleField(const EncodableMap& map, const char* key) {
  const EncodableValue* value = field(map, key);
  if (!value) return std::nullopt;
  if (const auto* number = value->GetIf<double>()) return *number;
  throw SessionEventDecodeError(std::string("session event field ") + key + " is not a double");
}

// The order must match OrvistaRtcSessionEventType, because the index is cast both ways: "busy" at
// index 1 decodes to the enumerator with value 1, and toString reads the same slot back.
constexpr std::array<const char*, 6> rtcTypeNames = {"success", "busy", "reject", "timeout", "noSupportSpyRtc",
                                                     "unknownResult"};

// An absent list still yields an event, with no timelines in it. One entry that is not a map
// rejects the whole event, so a partly filled list is never returned.
OrvistaRecordTimelines timelinesOf(const EncodableMap& map) {
  OrvistaRecordTimelines timelines;
  const EncodableValue* list = field(map, "timelines");
  const auto* entries = list ? list->GetIf<EncodableList>() : nullptr;
  if (!entries) return timelines;
  for (const EncodableValue& entry : *entries) {
    const auto* item = entry.GetIf<EncodableMap>();
    if (!item) throw SessionEventDecodeError("a timeline entry is not a map");
    // Start and duration stay empty when absent, but the record type falls back to 0: an entry
    // with only startTimeMs 1000 becomes {1000, nullopt, 0}.
    timelines.timelines.push_back(
        {intField(*item, "startTimeMs"), intField(*item, "durationMs"), intField(*item, "recordType").value_or(0)});
  }
  return timelines;
}

}  // namespace

QString toString(OrvistaRtcSessionEventType type) {
  return QStringLiteral("OrvistaRtcSessionEventType.") + QString::fromLatin1(rtcTypeNames[size_t(type)]);
}

QString OrvistaSessionError::toString() const {
  return QStringLiteral("OrvistaSessionError: code=") + (code ? QString::number(*code) : QStringLiteral("null"));
}

QString OrvistaRecordPlaybackRate::toString() const {
  return QStringLiteral("OrvistaRecordPlaybackRate: rate=") + (rate ? QString::number(*rate) : QStringLiteral("null"));
}

QString OrvistaVerifyToken::toString() const {
  return QStringLiteral("OrvistaVerifyToken: result=") + (result ? QString::number(*result) : QStringLiteral("null"));
}

std::optional<OrvistaSessionEvent> decodeOrvistaSessionEvent(const EncodableValue& value) {
  const auto* map = value.GetIf<EncodableMap>();
  if (!map) return std::nullopt;
  const EncodableValue* nameValue = field(*map, "event");
  const auto* name = nameValue ? nameValue->GetIf<std::string>() : nullptr;
  if (!name) return std::nullopt;
  if (*name == "seekComplete") return OrvistaSeekCompletion{};
  if (*name == "recordPlayComplete") return OrvistaRecordPlayComplete{};
  // The error code travels under the key "result", the same key the token check uses.
  if (*name == "sessionError") return OrvistaSessionError{intField(*map, "result")};
  if (*name == "recordPlaybackRate") return OrvistaRecordPlaybackRate{doubleField(*map, "rate")};
  if (*name == "verifyToken") return OrvistaVerifyToken{intField(*map, "result")};
  if (*name == "recordUpdateCurrentTimestamp") {
    return OrvistaRecordUpdateCurrentTimestamp{intField(*map, "currentTimestamp")};
  }
  if (*name == "recordTimelines") return timelinesOf(*map);
  if (*name == "rtcSession") {
    const EncodableValue* typeValue = field(*map, "type");
    if (!typeValue) return std::nullopt;
    const auto* type = typeValue->GetIf<std::string>();
    if (!type) throw SessionEventDecodeError("session event field type is not a text");
    for (size_t i = 0; i < rtcTypeNames.size(); ++i) {
      if (*type == rtcTypeNames[i]) return OrvistaRtcSessionEvent{OrvistaRtcSessionEventType(i)};
    }
    // A text outside the table drops the event, whereas "unknownResult" is in the table and is
    // delivered.
    return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace kelvo
