// Channel values from and to Qt types.
#include "toolkit_qt/value_conversion.h"

#include <gtest/gtest.h>

#include <QVariantList>
#include <QVariantMap>
#include <limits>

namespace toolkit::app {
namespace {

// Integer width follows the value, not the Qt type: a qlonglong of -7 becomes int32_t, while
// 2147483648, one past the int32_t maximum, becomes int64_t. Doubles are not narrowed this way, so
// 2.0 stays a double.
TEST(ValueConversion, FromQtTypes) {
  const struct {
    const char* name;
    QVariant in;
    EncodableValue out;
  } cases[] = {
      {"invalid is null", QVariant(), EncodableValue()},
      {"empty map is not null", QVariantMap(), EncodableMap{}},
      {"bool", true, true},
      {"small int is int32", 5, int32_t{5}},
      {"small long long is int32", QVariant::fromValue(qlonglong{-7}), int32_t{-7}},
      {"large long long is int64", QVariant::fromValue(qlonglong{1} << 40), int64_t{1} << 40},
      {"int32 limit", QVariant::fromValue(qlonglong{std::numeric_limits<int32_t>::max()}),
       std::numeric_limits<int32_t>::max()},
      {"just past int32", QVariant::fromValue(qlonglong{std::numeric_limits<int32_t>::max()} + 1),
       int64_t{std::numeric_limits<int32_t>::max()} + 1},
      {"whole double stays double", 2.0, 2.0},
      {"string as utf-8", QStringLiteral("房间"), "\xe6\x88\xbf\xe9\x97\xb4"},
      {"bytes", QByteArray("\x01\x02", 2), std::vector<uint8_t>{1, 2}},
      {"nested", QVariantMap{{"list", QVariantList{1, QStringLiteral("a"), QVariant()}}},
       EncodableMap{{"list", EncodableList{int32_t{1}, "a", EncodableValue()}}}},
  };
  for (const auto& c : cases) {
    // All cases share one expectation, so the trace is what names the failing row.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(fromQVariant(c.in), c.out);
  }
}

TEST(ValueConversion, ToQtTypesAndBack) {
  EXPECT_FALSE(toQVariant(EncodableValue()).isValid());
  EXPECT_EQ(toQVariant(EncodableMap{}).typeId(), QMetaType::QVariantMap);
  // Towards Qt the width is kept even for small values, unlike the other direction, where a
  // LongLong of 3 would come back as int32_t.
  EXPECT_EQ(toQVariant(int64_t{3}).typeId(), QMetaType::LongLong);
  EXPECT_EQ(toQVariant(int32_t{3}).typeId(), QMetaType::Int);
  // QVariantMap keys are strings, so the integer key 1 is looked up as "1".
  EXPECT_EQ(toQVariant(EncodableMap{{int32_t{1}, "x"}}).toMap().value(QStringLiteral("1")), QStringLiteral("x"));

  // Built from values that survive both directions: 1 << 33 is too large for int32_t and so
  // returns as int64_t, and the keys are already strings. The null inside the list must keep its
  // place.
  const EncodableValue value = EncodableMap{{"textureId", int64_t{1} << 33},
                                            {"rate", 1.5},
                                            {"name", "\xe6\x88\xbf"},
                                            {"flags", EncodableList{true, EncodableValue()}}};
  EXPECT_EQ(fromQVariant(toQVariant(value)), value);
  EXPECT_EQ(toQString(fromQString(QStringLiteral("课堂"))), QStringLiteral("课堂"));
  // A value that is not a string gives a null QString rather than its digits.
  EXPECT_TRUE(toQString(int32_t{1}).isNull());
}

}  // namespace
}  // namespace toolkit::app
