// The standard wire format against exact bytes, and refusal of damaged input.
#include "toolkit/standard_message_codec.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace toolkit {
namespace {

using Bytes = std::vector<uint8_t>;

// Joins a short literal header to a long generated payload, so that the large string cases stay
// readable.
Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

Bytes Text(size_t size) { return Bytes(size, 'x'); }

// One value with its exact encoding. The same pair is used in both directions, so bytes must be
// the only form the encoder produces for value.
struct EncodingCase {
  const char* name;
  EncodableValue value;
  Bytes bytes;
};

// Each value starts with a type byte. Sizes up to 253 take one byte; 254 announces two more bytes
// and 255 four more, little-endian, so 65535 is {254, 0xff, 0xff} and 65536 is {255, 0, 0, 1, 0}.
// Padding counts from the start of the message, not of the value: the double inside a list has its
// type byte at offset 2, so five zeros bring its data to offset 8. Maps are written in key order,
// which puts the int key before "x".
std::vector<EncodingCase> EncodingCases() {
  return {
      {"null", EncodableValue(), {0}},
      {"true", true, {1}},
      {"false", false, {2}},
      {"int32", int32_t{1}, {3, 1, 0, 0, 0}},
      {"negative int32", int32_t{-1}, {3, 0xff, 0xff, 0xff, 0xff}},
      {"int64 stays int64 even when small", int64_t{1}, {4, 1, 0, 0, 0, 0, 0, 0, 0}},
      {"int64 beyond int32", int64_t{1} << 31, {4, 0, 0, 0, 0x80, 0, 0, 0, 0}},
      {"double aligned to 8 from message start", 1.0, {6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xf0, 0x3f}},
      {"empty string", "", {7, 0}},
      {"utf-8 string", "h\xc3\xa9", {7, 3, 'h', 0xc3, 0xa9}},
      {"string of 253 bytes", std::string(253, 'x'), Concat({{7, 253}, Text(253)})},
      {"string of 254 bytes", std::string(254, 'x'), Concat({{7, 254, 254, 0}, Text(254)})},
      {"string of 65535 bytes", std::string(65535, 'x'), Concat({{7, 254, 0xff, 0xff}, Text(65535)})},
      {"string of 65536 bytes", std::string(65536, 'x'), Concat({{7, 255, 0, 0, 1, 0}, Text(65536)})},
      {"byte list", std::vector<uint8_t>{1, 2}, {8, 2, 1, 2}},
      {"int32 list aligned to 4", std::vector<int32_t>{7}, {9, 1, 0, 0, 7, 0, 0, 0}},
      {"int64 list aligned to 8", std::vector<int64_t>{-1}, {10, 1, 0, 0, 0, 0, 0, 0, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff}},
      {"empty float64 list still aligns", std::vector<double>{}, {11, 0, 0, 0, 0, 0, 0, 0}},
      {"int32 list after a string", EncodableList{"a", std::vector<int32_t>{7}},
       {12, 2, 7, 1, 'a', 9, 1, 0, 7, 0, 0, 0}},
      {"float64 list after a string", EncodableList{"abc", std::vector<double>{1.5}},
       {12, 2, 7, 3, 'a', 'b', 'c', 11, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xf8, 0x3f}},
      {"double inside a list", EncodableList{2.0}, {12, 1, 6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x40}},
      {"nested maps", EncodableMap{{"a", EncodableMap{{"b", EncodableValue()}}}},
       {13, 1, 7, 1, 'a', 13, 1, 7, 1, 'b', 0}},
      {"map keys in order, int keys allowed", EncodableMap{{"x", int32_t{1}}, {int32_t{2}, false}},
       {13, 2, 3, 2, 0, 0, 0, 2, 7, 1, 'x', 3, 1, 0, 0, 0}},
      {"empty map is not null", EncodableMap{}, {13, 0}},
  };
}

TEST(StandardMessageCodec, EncodesExactBytesAndDecodesThemBack) {
  for (const EncodingCase& c : EncodingCases()) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(StandardMessageCodec::Encode(c.value), c.bytes);
    const auto decoded = StandardMessageCodec::Decode(c.bytes);
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(*decoded, c.value);
    // Also pins the stored type, since a small int64 must come back as int64 and not as int32.
    EXPECT_EQ(decoded->index(), c.value.index());
  }
}

// Checks the size prefix of byte lists and general lists, which the table covers only for small
// sizes.
TEST(StandardMessageCodec, LargeListsUseTheWideSizePrefixes) {
  const EncodableValue list(std::vector<uint8_t>(65536, 9));
  const Bytes bytes = StandardMessageCodec::Encode(list);
  // 65536 is 0x00010000, so the four size bytes after the 255 marker are 0, 0, 1, 0.
  EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 6), (Bytes{8, 255, 0, 0, 1, 0}));
  EXPECT_EQ(StandardMessageCodec::Decode(bytes), list);

  const EncodableValue values(EncodableList(254, EncodableValue(true)));
  const Bytes list_bytes = StandardMessageCodec::Encode(values);
  // 254 is the first size that no longer fits in one byte, because that byte value is itself the
  // marker; hence 254 twice, then a zero high byte.
  EXPECT_EQ(Bytes(list_bytes.begin(), list_bytes.begin() + 4), (Bytes{12, 254, 254, 0}));
  EXPECT_EQ(StandardMessageCodec::Decode(list_bytes), values);
}

// NaN is unequal to itself as a double, so the decoded number is checked with isnan instead of a
// comparison.
TEST(StandardMessageCodec, NaNSurvivesTheRoundTrip) {
  const auto decoded = StandardMessageCodec::Decode(StandardMessageCodec::Encode(std::nan("")));
  ASSERT_TRUE(decoded && decoded->Is<double>());
  EXPECT_TRUE(std::isnan(*decoded->GetIf<double>()));
}

// Wraps a null in depth lists of one item each: Nested(2) is {12, 1, 12, 1, 0}.
Bytes Nested(int depth) {
  Bytes bytes;
  for (int i = 0; i < depth; ++i) bytes.insert(bytes.end(), {12, 1});
  bytes.push_back(0);
  return bytes;
}

// Each input must give an empty result. The forged sizes claim up to 0xffffffff items with only a
// few bytes behind them, so a size has to be checked against the remaining input before memory is
// reserved for it. The depth limit must stop the 100000 nested lists before recursion uses up the
// stack. A complete value followed by a spare byte is refused too.
TEST(StandardMessageCodec, RefusesDamagedInput) {
  const struct {
    const char* name;
    Bytes bytes;
  } cases[] = {
      {"empty message", {}},
      {"truncated int32", {3, 1, 0}},
      {"truncated int64", {4, 1, 0, 0, 0, 0, 0, 0}},
      {"double without its padding", {6, 0, 0}},
      {"string shorter than its size", {7, 5, 'h'}},
      {"truncated 16-bit size", {7, 254, 1}},
      {"truncated 32-bit size", {7, 255, 1, 0}},
      {"unknown type byte", {14}},
      {"legacy large integer", {5, 2, '1', '0'}},
      {"list with fewer items than its size", {12, 2, 0}},
      {"map with a key and no value", {13, 1, 0}},
      {"forged huge map size", {13, 255, 0xff, 0xff, 0xff, 0xff, 0}},
      {"forged huge byte list", {8, 255, 0xff, 0xff, 0xff, 0x7f, 1, 2}},
      {"forged huge float64 list", {11, 255, 0xff, 0xff, 0xff, 0xff, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"int32 list without its padding", {9, 1, 0}},
      {"trailing byte after a value", {0, 0}},
      {"nesting deeper than the limit", Nested(StandardMessageCodec::kMaxDepth + 1)},
      {"deep nesting far beyond the limit", Nested(100000)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(StandardMessageCodec::Decode(c.bytes).has_value());
  }
}

// Together with the refusal of kMaxDepth + 1 this fixes the exact boundary: the innermost null
// does not count as a level.
TEST(StandardMessageCodec, AcceptsNestingUpToTheLimit) {
  EXPECT_TRUE(StandardMessageCodec::Decode(Nested(StandardMessageCodec::kMaxDepth)).has_value());
}

}  // namespace
}  // namespace toolkit
