/*
 * Turns one map from a player's event channel into a typed event, chosen by the string under
 * "event". The number fields go through one checked reader, so a missing number becomes an empty
 * optional while a wrong type stops the decoding with an exception. A map whose name is not known
 * yields nothing, which lets the stream skip it. Exceptions can be turned into text for the
 * controllers here as well.
 */
#include "player_client/events/zevo_player_event.h"

namespace kelvo::player_client {

namespace {

using toolkit::EncodableMap;
using toolkit::EncodableValue;

std::string numberText(std::optional<int64_t> value) { return value ? std::to_string(*value) : "null"; }

// A missing key and a null value both give an empty result; {"what": 2} gives 2 and {"what": "2"}
// throws.
std::optional<int64_t> intField(const EncodableMap& map, const char* key) {
  const auto found = map.find(EncodableValue(key));
  if (found == map.end() || found->second.IsNull()) return std::nullopt;
  if (auto number = found->second.LongValue()) return number;
  throw PlayerEventDecodeError(std::string("player event field ") + key + " is not an integer: " +
                               toolkit::ToDebugString(found->second));
}

}  // namespace

// The text is built here and kept, because what() hands out a pointer into it; codes 2 and none
// give "ZevoPlayerError: (2, null)".
ZevoPlayerError::ZevoPlayerError(std::optional<int64_t> what, std::optional<int64_t> extra)
    : whatCode(what), extraCode(extra),
      _text("ZevoPlayerError: (" + numberText(what) + ", " + numberText(extra) + ")") {}

QString ZevoPlayerInfo::toString() const {
  return QStringLiteral("ZevoPlayerInfo: (%1, %2)")
      .arg(QString::fromStdString(numberText(what)), QString::fromStdString(numberText(extra)));
}

std::optional<ZevoPlayerEvent> decodeZevoPlayerEvent(const EncodableValue& value) {
  const auto* map = value.GetIf<EncodableMap>();
  if (!map) return std::nullopt;
  const auto nameEntry = map->find(EncodableValue("event"));
  if (nameEntry == map->end()) return std::nullopt;
  const auto* name = nameEntry->second.GetIf<std::string>();
  if (!name) return std::nullopt;
  if (*name == "prepared") return ZevoPlayerPrepared{};
  if (*name == "seekComplete") return ZevoPlayerSeekComplete{};
  if (*name == "error") return ZevoPlayerError(intField(*map, "what"), intField(*map, "extra"));
  if (*name == "completion") return ZevoPlayerCompletion{};
  if (*name == "info") return ZevoPlayerInfo{intField(*map, "what"), intField(*map, "extra")};
  if (*name == "videoSizeChanged") return ZevoPlayerVideoSizeChanged{intField(*map, "width"), intField(*map, "height")};
  if (*name == "progressChanged") return ZevoPlayerProgressChanged{intField(*map, "total"), intField(*map, "progress")};
  if (*name == "bufferingUpdate") {
    intField(*map, "percent");  // checked, then dropped
    return ZevoPlayerBufferingUpdate{};
  }
  if (*name == "bufferingEventStart") return ZevoPlayerBufferingEventStart{};
  if (*name == "bufferingEventBuffering") return ZevoPlayerBufferingEventBuffering{intField(*map, "percent")};
  if (*name == "bufferingEventStop") return ZevoPlayerBufferingEventStop{};
  return std::nullopt;
}

QString errorText(std::exception_ptr error) {
  try {
    // Rethrowing is the way to reach the type behind an exception_ptr; it must not be null, since
    // rethrowing a null one is undefined.
    std::rethrow_exception(error);
  } catch (const std::exception& caught) {
    return QString::fromUtf8(caught.what());
  } catch (...) {
    return QStringLiteral("unknown error");
  }
}

}  // namespace kelvo::player_client
