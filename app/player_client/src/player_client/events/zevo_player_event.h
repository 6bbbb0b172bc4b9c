// The events of one native player, decoded from the maps of its event channel.
#pragma once

#include "toolkit/encodable_value.h"

#include <QString>
#include <cstdint>
#include <exception>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>

namespace kelvo::player_client {

struct ZevoPlayerPrepared {};
struct ZevoPlayerSeekComplete {};
struct ZevoPlayerCompletion {};
struct ZevoPlayerBufferingUpdate {};
struct ZevoPlayerBufferingEventStart {};
struct ZevoPlayerBufferingEventStop {};

// Also the error with which an initialise fails when it comes before "prepared".
struct ZevoPlayerError : std::exception {
  ZevoPlayerError(std::optional<int64_t> what, std::optional<int64_t> extra);
  // The player's "what" and "extra" codes (what() is the exception's text).
  std::optional<int64_t> whatCode;
  std::optional<int64_t> extraCode;
  const char* what() const noexcept override { return _text.c_str(); }

private:
  std::string _text;
};

struct ZevoPlayerInfo {
  std::optional<int64_t> what;
  std::optional<int64_t> extra;
  // "ZevoPlayerInfo: (what, extra)"
  QString toString() const;
};

struct ZevoPlayerVideoSizeChanged {
  std::optional<int64_t> width;
  std::optional<int64_t> height;
};

struct ZevoPlayerProgressChanged {
  std::optional<int64_t> total;     // ms
  std::optional<int64_t> progress;  // ms
};

struct ZevoPlayerBufferingEventBuffering {
  std::optional<int64_t> percent;
};

using ZevoPlayerEvent =
    std::variant<ZevoPlayerPrepared, ZevoPlayerSeekComplete, ZevoPlayerError, ZevoPlayerCompletion, ZevoPlayerInfo,
                 ZevoPlayerVideoSizeChanged, ZevoPlayerProgressChanged, ZevoPlayerBufferingUpdate,
                 ZevoPlayerBufferingEventStart, ZevoPlayerBufferingEventBuffering, ZevoPlayerBufferingEventStop>;

// A payload value that is not an integer.
class PlayerEventDecodeError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// Nothing for a null or non-map value and for a name outside the table;
// throws PlayerEventDecodeError for a payload of the wrong type.
std::optional<ZevoPlayerEvent> decodeZevoPlayerEvent(const toolkit::EncodableValue& value);

// The text form of an error for the controllers' "O-" messages.
QString errorText(std::exception_ptr error);

}  // namespace kelvo::player_client
