/*
 * Reads typed values out of an event's parameter map. The constructor rejects a payload that is
 * not a map; after that each getter goes through find, which makes a null value look like a
 * missing key, and then checks the kind. Absence is thus an empty result, while a wrong kind
 * throws PayloadError.
 */
#include "classroom/models/payload_reader.h"

#include <string>

namespace kelvo::classroom {

namespace {
// The reference points into the payload, so it is valid only as long as the payload lives.
const toolkit::EncodableMap& asMap(const toolkit::EncodableValue& payload) {
  const auto* map = payload.GetIf<toolkit::EncodableMap>();
  if (!map) throw PayloadError("event parameters are not a map: " + toolkit::ToDebugString(payload));
  return *map;
}
}  // namespace

PayloadReader::PayloadReader(const toolkit::EncodableValue& payload) : _map(asMap(payload)) {}

const toolkit::EncodableValue* PayloadReader::find(const char* key) const {
  const auto found = _map.find(toolkit::EncodableValue(key));
  if (found == _map.end() || found->second.IsNull()) return nullptr;
  return &found->second;
}

// Always throws; the getters rely on that when they use the value right after the check.
void PayloadReader::wrongKind(const char* key, const char* expected) {
  throw PayloadError(std::string("\"") + key + "\" is not " + expected);
}

std::optional<QString> PayloadReader::text(const char* key) const {
  const auto* value = find(key);
  if (!value) return std::nullopt;
  const auto* text = value->GetIf<std::string>();
  if (!text) wrongKind(key, "a text");
  return QString::fromStdString(*text);
}

std::optional<qint64> PayloadReader::integer(const char* key) const {
  const auto* value = find(key);
  if (!value) return std::nullopt;
  const auto integer = value->LongValue();
  if (!integer) wrongKind(key, "an integer");
  return *integer;
}

std::optional<double> PayloadReader::number(const char* key) const {
  const auto* value = find(key);
  if (!value) return std::nullopt;
  // Integers are tried first and widened, so a sender may write 1 where 1.0 is meant.
  if (const auto integer = value->LongValue()) return static_cast<double>(*integer);
  const auto* real = value->GetIf<double>();
  if (!real) wrongKind(key, "a number");
  return *real;
}

// Gives null for a missing key, otherwise a pointer to the nested value inside the payload, not a
// copy.
const toolkit::EncodableValue* PayloadReader::map(const char* key) const {
  const auto* value = find(key);
  if (value && !value->Is<toolkit::EncodableMap>()) wrongKind(key, "a map");
  return value;
}

}  // namespace kelvo::classroom
