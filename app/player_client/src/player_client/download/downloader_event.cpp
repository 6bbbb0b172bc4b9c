/*
 * Decodes a channel value into a typed event by its "event" name. Unrecognised shapes yield
 * nothing, while a known name with a bad payload throws, so callers must expect both.
 */
#include "player_client/download/downloader_event.h"

#include <string>

namespace kelvo::player_client {

std::optional<DownloaderEvent> decodeDownloaderEvent(const toolkit::EncodableValue& value) {
  const auto* map = value.GetIf<toolkit::EncodableMap>();
  if (!map) return std::nullopt;
  const auto name = map->find(toolkit::EncodableValue("event"));
  // A name that is not a string counts as unknown rather than as an error.
  if (name == map->end() || !name->second.Is<std::string>()) return std::nullopt;
  const std::string& event = *name->second.GetIf<std::string>();
  if (event == "progressChanged") {
    const auto progress = map->find(toolkit::EncodableValue("progress"));
    // A missing entry and a non-integer one both end as an empty optional and share the error
    // below.
    const auto number = progress == map->end() ? std::nullopt : progress->second.LongValue();
    if (!number) throw DownloaderEventDecodeError("download progress is not an integer");
    return DownloaderEventProgress{*number};
  }
  if (event == "completion") {
    const auto success = map->find(toolkit::EncodableValue("success"));
    const bool* flag = success == map->end() ? nullptr : success->second.GetIf<bool>();
    if (!flag) throw DownloaderEventDecodeError("download completion has no success flag");
    return DownloaderEventCompletion{*flag};
  }
  return std::nullopt;
}

}  // namespace kelvo::player_client
