// Method calls and reply envelopes against exact bytes.
#include "toolkit/standard_method_codec.h"

#include <gtest/gtest.h>

namespace toolkit {
namespace {

using Bytes = std::vector<uint8_t>;

// The two values follow each other with no count or wrapper around them: a string {7, 4, "play"},
// then a map of one entry. The id is an int64_t and keeps its eight bytes although 3 would fit in
// fewer.
TEST(StandardMethodCodec, MethodCallIsNameThenArguments) {
  const MethodCall call("play", EncodableMap{{"textureId", int64_t{3}}});
  const Bytes bytes = StandardMethodCodec::EncodeMethodCall(call);
  const Bytes expected = {7, 4, 'p', 'l', 'a', 'y', 13, 1, 7, 9, 't', 'e', 'x', 't', 'u', 'r', 'e', 'I', 'd',
                          4, 3, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(bytes, expected);
  const auto decoded = StandardMethodCodec::DecodeMethodCall(bytes);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->method_name(), "play");
  EXPECT_EQ(decoded->arguments(), call.arguments());
}

// The first byte is the kind, 0 for success and 1 for error, and it counts towards alignment. For
// 0.5 the type byte sits at offset 1, so six zeros lead to offset 8; aligning from the value
// itself would need seven.
TEST(StandardMethodCodec, EnvelopesAreExactAndAlignFromTheEnvelopeStart) {
  EXPECT_EQ(StandardMethodCodec::EncodeSuccessEnvelope(), (Bytes{0, 0}));
  EXPECT_EQ(StandardMethodCodec::EncodeSuccessEnvelope(0.5),
            (Bytes{0, 6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xe0, 0x3f}));
  // A missing message and missing details are still written, each as a null byte, so an error has
  // three values after its kind.
  EXPECT_EQ(StandardMethodCodec::EncodeErrorEnvelope("E"), (Bytes{1, 7, 1, 'E', 0, 0}));
  EXPECT_EQ(StandardMethodCodec::EncodeErrorEnvelope("E", "m", int32_t{2}),
            (Bytes{1, 7, 1, 'E', 7, 1, 'm', 3, 2, 0, 0, 0}));
}

TEST(StandardMethodCodec, DecodesEnvelopes) {
  const auto success = StandardMethodCodec::DecodeEnvelope(StandardMethodCodec::EncodeSuccessEnvelope(int32_t{5}));
  ASSERT_TRUE(success && success->IsSuccess());
  EXPECT_EQ(success->value(), EncodableValue(int32_t{5}));

  const EncodableValue details = EncodableMap{{"why", EncodableList{1.0, "x"}}};
  const auto error =
      StandardMethodCodec::DecodeEnvelope(StandardMethodCodec::EncodeErrorEnvelope("Bad Arguments", "m", details));
  ASSERT_TRUE(error && !error->IsSuccess());
  EXPECT_EQ(error->error(), (MethodError{"Bad Arguments", "m", details}));

  // A null message decodes to an absent one, which is not the same as an empty string.
  const auto without_message = StandardMethodCodec::DecodeEnvelope(Bytes{1, 7, 1, 'E', 0, 0});
  ASSERT_TRUE(without_message && !without_message->IsSuccess());
  EXPECT_FALSE(without_message->error().message.has_value());
}

TEST(StandardMethodCodec, RefusesDamagedCallsAndEnvelopes) {
  // The second case holds two well-formed values, the int 1 and a null, and fails only because a
  // name must be a string.
  const struct {
    const char* name;
    Bytes bytes;
  } calls[] = {
      {"empty", {}},
      {"name is not a string", {3, 1, 0, 0, 0, 0}},
      {"arguments missing", {7, 1, 'a'}},
      {"trailing byte", {7, 1, 'a', 0, 0}},
  };
  for (const auto& c : calls) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(StandardMethodCodec::DecodeMethodCall(c.bytes));
  }
  // The empty reply must not decode, since callers read it as not implemented. The numeric message
  // shows that only a string or null is accepted there.
  const struct {
    const char* name;
    Bytes bytes;
  } envelopes[] = {
      {"empty reply is no envelope", {}},
      {"unknown kind", {2, 0}},
      {"success without value", {0}},
      {"error code is not a string", {1, 0, 0, 0}},
      {"error message is a number", {1, 7, 1, 'E', 3, 0, 0, 0, 0, 0}},
      {"error without details", {1, 7, 1, 'E', 0}},
      {"trailing byte", {0, 0, 0}},
  };
  for (const auto& c : envelopes) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(StandardMethodCodec::DecodeEnvelope(c.bytes));
  }
}

}  // namespace
}  // namespace toolkit
