// Every getter against every kind of value, as the values arrive through the codec.
#include "plugin_arguments/argument_getters.h"

#include <gtest/gtest.h>

#include "toolkit/standard_message_codec.h"

namespace plugin_arguments {
namespace {

using toolkit::EncodableMap;
using toolkit::EncodableValue;

// The argument map after a trip through the wire format.
EncodableMap Received() {
  // The int64 value 1 << 40 does not fit in 32 bits, so it cannot arrive as an int32, and -7
  // differs from the -1 that the integer getters give when they find nothing.
  const EncodableMap sent{{"bool", true},
                          {"int32", int32_t{-7}},
                          {"int64", int64_t{1} << 40},
                          {"double", 2.5},
                          {"string", "text % with a percent"},
                          {"map", EncodableMap{{"logFolder", "logs"}}},
                          {"null", EncodableValue()},
                          {"list", toolkit::EncodableList{int32_t{1}}}};
  auto decoded = toolkit::StandardMessageCodec::Decode(toolkit::StandardMessageCodec::Encode(sent));
  // The map still belongs to the decoded value here, so it is moved out before that value goes
  // away.
  EncodableMap* received = decoded ? decoded->GetIf<EncodableMap>() : nullptr;
  EXPECT_NE(received, nullptr);
  // A failed decode has already been reported by the check above; the empty map lets the caller go
  // on to failing comparisons instead of a null dereference.
  return received ? std::move(*received) : EncodableMap{};
}

// Each row names one key and what all six getters must return for it. An int32 is the one value
// two getters accept: -7 reads as -7 through both integer getters, while 1 << 40 reads as -1
// through the 32-bit one rather than being cut short.
TEST(ArgumentGetters, EachTakesOnlyItsOwnTypeElseItsFixedValue) {
  const EncodableMap args = Received();
  const struct {
    const char* key;
    bool as_bool;
    int32_t as_int;
    int64_t as_int64;
    double as_double;
    std::string as_string;
    // Zero stands for the empty map that a key of another type, or no key, yields.
    size_t map_size;
  } cases[] = {
      {"bool", true, -1, -1, 0.0, "", 0},
      {"int32", false, -7, -7, 0.0, "", 0},
      {"int64", false, -1, int64_t{1} << 40, 0.0, "", 0},
      {"double", false, -1, -1, 2.5, "", 0},
      {"string", false, -1, -1, 0.0, "text % with a percent", 0},
      {"map", false, -1, -1, 0.0, "", 1},
      {"null", false, -1, -1, 0.0, "", 0},
      {"list", false, -1, -1, 0.0, "", 0},
      {"missing", false, -1, -1, 0.0, "", 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(GetBoolArg(args, c.key), c.as_bool) << c.key;
    EXPECT_EQ(GetIntArg(args, c.key), c.as_int) << c.key;
    EXPECT_EQ(GetInt64Arg(args, c.key), c.as_int64) << c.key;
    EXPECT_EQ(GetDoubleArg(args, c.key), c.as_double) << c.key;
    EXPECT_EQ(GetStringArg(args, c.key), c.as_string) << c.key;
    EXPECT_EQ(GetMapArg(args, c.key).size(), c.map_size) << c.key;
  }
  // A map argument can be read with the same getters; an empty fallback map would give "" here
  // instead of "logs".
  EXPECT_EQ(GetStringArg(GetMapArg(args, "map"), "logFolder"), "logs");
}

// The key "one" is the telling case: a conversion would make it true and 1.0, and would make "yes"
// read as 1 instead of -1.
TEST(ArgumentGetters, IntegersAndBoolsAreNotInterchangeable) {
  const EncodableMap args{{"one", int32_t{1}}, {"zero", int32_t{0}}, {"yes", true}};
  EXPECT_FALSE(GetBoolArg(args, "one"));
  EXPECT_FALSE(GetBoolArg(args, "zero"));
  EXPECT_EQ(GetIntArg(args, "yes"), -1);
  EXPECT_EQ(GetDoubleArg(args, "one"), 0.0);
}

TEST(ArgumentGetters, OnlyMapArgumentsCount) {
  for (const EncodableValue& arguments : {EncodableValue(), EncodableValue("text"), EncodableValue(int32_t{1}),
                                          EncodableValue(toolkit::EncodableList{})}) {
    EXPECT_EQ(ArgumentMap(toolkit::MethodCall("m", arguments)), nullptr) << arguments;
  }
  // An empty map still counts as a map here; turning it down is left to RefuseEmptyArguments.
  EXPECT_NE(ArgumentMap(toolkit::MethodCall("m", EncodableMap{})), nullptr);
}

TEST(ArgumentGetters, AbsentArgumentsCanReadAsAnEmptyMapAndOnlyAnEmptyMapIsRefused) {
  // The call is a temporary that is gone after this statement, so the map read below must not live
  // inside it.
  const EncodableMap* absent = ArgumentMapOrEmpty(toolkit::MethodCall("m", EncodableValue()));
  ASSERT_NE(absent, nullptr);
  EXPECT_TRUE(absent->empty());
  EXPECT_EQ(ArgumentMapOrEmpty(toolkit::MethodCall("m", EncodableValue("text"))), nullptr);
  EXPECT_EQ(ArgumentMapOrEmpty(toolkit::MethodCall("m", EncodableValue(toolkit::EncodableList{}))), nullptr);

  // Keeps just the error, code and message joined by " / ", so an empty string means that no error
  // was sent.
  struct Answer : toolkit::MethodResult {
    std::string error;
    void OnSuccess(const EncodableValue&) override {}
    void OnError(const std::string& code, const std::string& message, const EncodableValue&) override {
      error = code + " / " + message;
    }
    void OnNotImplemented() override {}
  };
  Answer refused;
  EXPECT_TRUE(RefuseEmptyArguments(EncodableMap{}, refused));
  EXPECT_EQ(refused.error, "Bad Arguments / Null constraints arguments received");
  Answer passed;
  // One entry is enough to pass, even when its value is null and nobody reads it.
  EXPECT_FALSE(RefuseEmptyArguments(EncodableMap{{"unread", EncodableValue()}}, passed));
  EXPECT_TRUE(passed.error.empty());
}

}  // namespace
}  // namespace plugin_arguments
