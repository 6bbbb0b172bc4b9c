// The standard wire format of channel values.
//
//   std::vector<uint8_t> bytes = toolkit::StandardMessageCodec::Encode(value);
//   std::optional<toolkit::EncodableValue> back = toolkit::StandardMessageCodec::Decode(bytes);
//
// Decoding never trusts the input: truncated or malformed bytes, trailing bytes,
// unknown type bytes and nesting deeper than kMaxDepth give std::nullopt.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "toolkit/encodable_value.h"
#include "toolkit/export.h"

namespace toolkit {

class ByteReader;
class ByteWriter;

class TOOLKIT_EXPORT StandardMessageCodec {
 public:
  // Lists and maps nested deeper than this are refused when decoding.
  static constexpr int kMaxDepth = 64;

  static std::vector<uint8_t> Encode(const EncodableValue& value);
  static std::optional<EncodableValue> Decode(std::span<const uint8_t> message);

  // One value at the writer's or reader's position; building blocks of the
  // method codec, whose messages hold several values in a row.
  static void WriteValue(ByteWriter& writer, const EncodableValue& value);
  static std::optional<EncodableValue> ReadValue(ByteReader& reader);
};

}  // namespace toolkit
