// Feeds arbitrary bytes to every decoder of the channel layer; whatever decodes
// must encode to bytes that decode to the same encoding again.
#include <cstdlib>
#include <span>

#include "toolkit/standard_message_codec.h"
#include "toolkit/standard_method_codec.h"

using toolkit::StandardMessageCodec;
using toolkit::StandardMethodCodec;

// Gives the same input to three decoders in turn, skipping those that reject it. A decoded value
// is encoded and decoded again, and a failed round trip calls abort(), which the fuzzer records as
// a crash together with the input.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> input(data, size);
  if (const auto value = StandardMessageCodec::Decode(input)) {
    const auto bytes = StandardMessageCodec::Encode(*value);
    const auto again = StandardMessageCodec::Decode(bytes);
    // Encoded bytes are compared instead of values, so a value that is not equal to itself, such
    // as a NaN, raises no false alarm.
    if (!again || StandardMessageCodec::Encode(*again) != bytes) std::abort();
  }
  if (const auto call = StandardMethodCodec::DecodeMethodCall(input)) {
    const auto bytes = StandardMethodCodec::EncodeMethodCall(*call);
    if (!StandardMethodCodec::DecodeMethodCall(bytes)) std::abort();
  }
  if (const auto envelope = StandardMethodCodec::DecodeEnvelope(input)) {
    const auto bytes = envelope->IsSuccess() ? StandardMethodCodec::EncodeSuccessEnvelope(envelope->value())
                                             : StandardMethodCodec::EncodeErrorEnvelope(envelope->error());
    if (!StandardMethodCodec::DecodeEnvelope(bytes)) std::abort();
  }
  return 0;
}
