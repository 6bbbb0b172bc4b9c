// Method calls and their replies in the standard wire format.
//
//   auto bytes = toolkit::StandardMethodCodec::EncodeMethodCall({"play", toolkit::EncodableMap{}});
//   auto reply = toolkit::StandardMethodCodec::DecodeEnvelope(reply_bytes);
//   if (reply && reply->IsSuccess()) use(reply->value());
//
// A call is the name (a string value) followed by the arguments; a success
// envelope is 0 followed by the value; an error envelope is 1 followed by the
// code (string), the message (string or null) and the details (any value). An
// empty reply means "no handler" or "not implemented" and is not an envelope.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "toolkit/encodable_value.h"
#include "toolkit/export.h"
#include "toolkit/method_call.h"

namespace toolkit {

struct TOOLKIT_EXPORT MethodError {
  std::string code;
  std::optional<std::string> message;  // null on the wire when absent
  EncodableValue details;

  friend bool operator==(const MethodError&, const MethodError&) = default;
};

// The decoded reply of a method call: a value or an error.
class TOOLKIT_EXPORT MethodEnvelope {
 public:
  explicit MethodEnvelope(EncodableValue value) : content_(std::move(value)) {}
  explicit MethodEnvelope(MethodError error) : content_(std::move(error)) {}

  bool IsSuccess() const { return content_.index() == 0; }
  const EncodableValue& value() const { return std::get<EncodableValue>(content_); }
  const MethodError& error() const { return std::get<MethodError>(content_); }

 private:
  std::variant<EncodableValue, MethodError> content_;
};

class TOOLKIT_EXPORT StandardMethodCodec {
 public:
  static const StandardMethodCodec& GetInstance();

  static std::vector<uint8_t> EncodeMethodCall(const MethodCall& call);
  static std::optional<MethodCall> DecodeMethodCall(std::span<const uint8_t> message);

  static std::vector<uint8_t> EncodeSuccessEnvelope(const EncodableValue& value = EncodableValue());
  // An empty message is written as null.
  static std::vector<uint8_t> EncodeErrorEnvelope(const std::string& code, const std::string& message = {},
                                                  const EncodableValue& details = EncodableValue());
  static std::vector<uint8_t> EncodeErrorEnvelope(const MethodError& error);
  // Nothing for an empty or malformed message.
  static std::optional<MethodEnvelope> DecodeEnvelope(std::span<const uint8_t> message);
};

}  // namespace toolkit
