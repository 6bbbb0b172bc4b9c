// Method calls and reply envelopes over the standard message codec.
#include "toolkit/standard_method_codec.h"

#include "toolkit/byte_stream.h"
#include "toolkit/standard_message_codec.h"

namespace toolkit {
namespace {

// Builds calls and replies by writing values one after another into a single buffer, with no count
// or outer frame. A call is a string followed by its arguments; a reply starts with a kind byte,
// followed by one value on success or by code, message and details on error. The decoders read the
// same sequence back, check the types of the strings and require that nothing is left over;
// otherwise they return no value.
constexpr uint8_t kSuccess = 0;
constexpr uint8_t kError = 1;

}  // namespace

// Built on first use; the language guarantees a single construction even if threads race for it.
const StandardMethodCodec& StandardMethodCodec::GetInstance() {
  static const StandardMethodCodec instance;
  return instance;
}

std::vector<uint8_t> StandardMethodCodec::EncodeMethodCall(const MethodCall& call) {
  ByteWriter writer;
  StandardMessageCodec::WriteValue(writer, EncodableValue(call.method_name()));
  StandardMessageCodec::WriteValue(writer, call.arguments());
  return writer.Take();
}

std::optional<MethodCall> StandardMethodCodec::DecodeMethodCall(std::span<const uint8_t> message) {
  ByteReader reader(message);
  auto name = StandardMessageCodec::ReadValue(reader);
  if (!name || !name->Is<std::string>()) return std::nullopt;
  // Null arguments are encoded as a value as well, so a message that ends right after the name is
  // refused rather than read as a call without arguments.
  auto arguments = StandardMessageCodec::ReadValue(reader);
  if (!arguments || !reader.AtEnd()) return std::nullopt;
  return MethodCall(std::get<std::string>(std::move(name->variant())), std::move(*arguments));
}

std::vector<uint8_t> StandardMethodCodec::EncodeSuccessEnvelope(const EncodableValue& value) {
  ByteWriter writer;
  writer.WriteByte(kSuccess);
  StandardMessageCodec::WriteValue(writer, value);
  return writer.Take();
}

std::vector<uint8_t> StandardMethodCodec::EncodeErrorEnvelope(const std::string& code, const std::string& message,
                                                              const EncodableValue& details) {
  // An empty message travels as null, just like a missing one, so the receiver cannot tell the two
  // apart.
  return EncodeErrorEnvelope(MethodError{code, message.empty() ? std::nullopt : std::optional(message), details});
}

std::vector<uint8_t> StandardMethodCodec::EncodeErrorEnvelope(const MethodError& error) {
  ByteWriter writer;
  writer.WriteByte(kError);
  StandardMessageCodec::WriteValue(writer, EncodableValue(error.code));
  StandardMessageCodec::WriteValue(writer, error.message ? EncodableValue(*error.message) : EncodableValue());
  StandardMessageCodec::WriteValue(writer, error.details);
  return writer.Take();
}

std::optional<MethodEnvelope> StandardMethodCodec::DecodeEnvelope(std::span<const uint8_t> message) {
  ByteReader reader(message);
  const auto kind = reader.ReadByte();
  if (!kind) return std::nullopt;
  if (*kind == kSuccess) {
    auto value = StandardMessageCodec::ReadValue(reader);
    if (!value || !reader.AtEnd()) return std::nullopt;
    return MethodEnvelope(std::move(*value));
  }
  if (*kind != kError) return std::nullopt;
  auto code = StandardMessageCodec::ReadValue(reader);
  if (!code || !code->Is<std::string>()) return std::nullopt;
  auto text = StandardMessageCodec::ReadValue(reader);
  // Null is accepted here because the message is optional, unlike the code, which must be a
  // string.
  if (!text || !(text->Is<std::string>() || text->IsNull())) return std::nullopt;
  auto details = StandardMessageCodec::ReadValue(reader);
  if (!details || !reader.AtEnd()) return std::nullopt;
  // The code was checked to be a string above, so std::get cannot throw and the text can be moved
  // out.
  MethodError error{std::get<std::string>(std::move(code->variant())), std::nullopt, std::move(*details)};
  if (const auto* message_text = text->GetIf<std::string>()) error.message = *message_text;
  return MethodEnvelope(std::move(error));
}

}  // namespace toolkit
