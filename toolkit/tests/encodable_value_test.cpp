// Value accessors and ordering (values are map keys on the wire).
#include "toolkit/encodable_value.h"

#include <gtest/gtest.h>

#include <cmath>

namespace toolkit {
namespace {

// LongValue reads both integer widths but gives nothing for a double. Equality is stricter: a
// 32-bit 1 and a 64-bit 1 differ, as do null and an empty map.
TEST(EncodableValue, AccessorsTellAlternativesApart) {
  EXPECT_TRUE(EncodableValue().IsNull());
  EXPECT_TRUE(EncodableValue("text").Is<std::string>());
  EXPECT_EQ(EncodableValue(int32_t{-4}).LongValue(), -4);
  EXPECT_EQ(EncodableValue(int64_t{1} << 40).LongValue(), int64_t{1} << 40);
  EXPECT_FALSE(EncodableValue(1.0).LongValue());
  EXPECT_NE(EncodableValue(int32_t{1}), EncodableValue(int64_t{1}));
  EXPECT_NE(EncodableValue(), EncodableValue(EncodableMap{}));
}

// The type decides before the content, so int32 9 sorts below int64 1. Of two lists with a common
// start, the shorter sorts first.
TEST(EncodableValue, OrdersByAlternativeThenContentAndKeepsNaNKeysUsable) {
  EXPECT_LT(EncodableValue(), EncodableValue(false));
  EXPECT_LT(EncodableValue(int32_t{9}), EncodableValue(int64_t{1}));
  EXPECT_LT(EncodableValue("a"), EncodableValue("b"));
  EXPECT_LT(EncodableValue(EncodableList{int32_t{1}}), EncodableValue(EncodableList{int32_t{1}, int32_t{0}}));

  EncodableMap map;
  map[std::nan("")] = "nan";
  map[1.0] = "one";
  // A plain < on doubles would make NaN equivalent to every number and break the map. Here NaN
  // equals itself as a key and sorts after 1.0, so this overwrites the first entry and the size
  // stays 2.
  map[std::nan("")] = "nan again";
  EXPECT_EQ(map.size(), 2u);
  EXPECT_EQ(map.begin()->second, EncodableValue("one"));
}

TEST(EncodableValue, DebugStringShowsStructure) {
  const EncodableValue value = EncodableMap{{"event", "prepared"}, {"size", EncodableList{int32_t{640}, true}}};
  EXPECT_EQ(ToDebugString(value), R"({"event": "prepared", "size": [640, true]})");
}

}  // namespace
}  // namespace toolkit
