// The events of one remux task, decoded from the maps of its event channel.
#pragma once

#include "toolkit/encodable_value.h"

#include <optional>
#include <stdexcept>
#include <variant>

namespace kelvo::player_client {

struct DownloaderEventProgress {
  int64_t progress = 0;
};
struct DownloaderEventCompletion {
  bool success = false;
};
using DownloaderEvent = std::variant<DownloaderEventProgress, DownloaderEventCompletion>;

class DownloaderEventDecodeError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// Nothing for a null or non-map value and an unknown name; throws
// DownloaderEventDecodeError for a payload of the wrong type.
std::optional<DownloaderEvent> decodeDownloaderEvent(const toolkit::EncodableValue& value);

}  // namespace kelvo::player_client
