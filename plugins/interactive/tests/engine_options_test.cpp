// The engine option JSON, the capture options and the capture source id, as tables.
#include "engine_options.h"

#include <gtest/gtest.h>

namespace zevo_interact_plugin {
namespace {

using toolkit::EncodableMap;

// These five flags are written even when no option sets them. They are neighbours in key order, so
// one constant can stand in the middle of the expected text: "aec_mode" sorts before them, and the
// addresses, "use_zelto_test_env" and the vendor keys after.
constexpr const char* kFlagsOff =
    R"("enable_camera_preview_flipx":false,"enable_camera_push_flipx":false,"enable_custom_cdn_publish":false,)"
    R"("enable_fec":false,"enable_test_environment":false)";

// The cases fix when an option counts. A log level counts from 0 but a view index only above 0, so
// 0 writes the first and drops the second. Kinds are strict: the integer 1 does not switch on a
// flag, and a 64-bit 3 is no log level. Some keys are renamed, such as "use_vendor" to "vendor".
TEST(EngineOptions, OnlyTheOptionsThatCountAreWrittenInKeyOrderCompactly) {
  const struct {
    EncodableMap options;
    // Compared as exact text, so key order and the absence of spaces are part of the expectation.
    std::string json;
  } cases[] = {
      {{}, std::string("{") + kFlagsOff + R"(,"use_zelto_test_env":false})"},
      {{{"enable_fec", true}, {"enable_test_environment_zelto", true}, {"enable_camera_push_flipx", 1}},
       R"({"enable_camera_preview_flipx":false,"enable_camera_push_flipx":false,"enable_custom_cdn_publish":false,)"
       R"("enable_fec":true,"enable_test_environment":false,"use_zelto_test_env":true})"},
      {{{"use_vendor", ""}, {"vendor_log_level", 0}, {"zelto_max_view_index", 0}, {"aec_mode", -1}},
       std::string("{") + kFlagsOff + R"(,"use_zelto_test_env":false,"vendor_log_level":0})"},
      {{{"use_vendor", "zelto"}, {"vendor_log_level", -1}, {"zelto_max_view_index", 9}, {"aec_mode", 2}},
       std::string(R"({"aec_mode":2,)") + kFlagsOff +
           R"(,"use_zelto_test_env":false,"vendor":"zelto","zelto_max_channels":9})"},
      {{{"push_addr", "rtmp://push/a"},
        {"pull_addr", "http://pull/a.flv"},
        {"push_addr_aux", "rtmp://push/b"},
        {"pull_addr_aux", "http://pull/b.flv"},
        {"rtc_sfu_address", "sfu:1"}},
       std::string("{") + kFlagsOff +
           R"(,"pull_addr":"http://pull/a.flv","pull_addr_aux":"http://pull/b.flv","push_addr":"rtmp://push/a",)"
           R"("push_addr_aux":"rtmp://push/b","rtc_sfu_address":"sfu:1","use_zelto_test_env":false})"},
      {{{"enable_camera_watermark", true},
        {"open_hardware_decode", "1"},
        {"hardware_encode", false},
        {"vendor_log_level", int64_t{3}}},
       std::string("{") + kFlagsOff + R"(,"use_zelto_test_env":false})"},
      {{{"use_vendor", "教室 \"a\"\n"}},
       std::string("{") + kFlagsOff + R"(,"use_zelto_test_env":false,"vendor":"教室 \"a\"\n"})"},
      // Bytes that are not UTF-8 cannot go into JSON: they become U+FFFD instead of failing the call.
      {{{"use_vendor", "a\xff"}},
       std::string("{") + kFlagsOff + ",\"use_zelto_test_env\":false,\"vendor\":\"a\xef\xbf\xbd\"}"},
  };
  for (const auto& c : cases) EXPECT_EQ(BuildEngineOptionJson(c.options), c.json) << toolkit::EncodableValue(c.options);
}

// One figure at 0 or below turns the whole result into the JSON text null, not an empty string or
// a partial object.
TEST(EngineOptions, CaptureOptionsNeedAllFourFiguresAboveZero) {
  EXPECT_EQ(BuildCaptureOptionsText(1280, 720, 15, 1500), R"({"bitrate":1500,"fps":15,"height":720,"width":1280})");
  EXPECT_EQ(BuildCaptureOptionsText(1280, 720, -1, 1500), "null");
  EXPECT_EQ(BuildCaptureOptionsText(0, 720, 15, 1500), "null");
  EXPECT_EQ(BuildCaptureOptionsText(1920, 1080, 10, 0), "null");
}

// Type 1 selects the second argument and type 2 the third, passed on unchanged even when it is -1.
// Other types give 0.
TEST(EngineOptions, TheCaptureSourceFollowsTheSourceType) {
  EXPECT_EQ(CaptureSourceId(1, 2, 7), 2);
  EXPECT_EQ(CaptureSourceId(2, 2, 7), 7);
  EXPECT_EQ(CaptureSourceId(2, 2, -1), -1);
  EXPECT_EQ(CaptureSourceId(3, 2, 7), 0);
  EXPECT_EQ(CaptureSourceId(0, 2, 7), 0);
}

TEST(EngineOptions, TheSessionIdJoinsItsPartsWithUnderscores) {
  EXPECT_EQ(BuildSessionId("ch", "r1", "u1", "1700000000"), "session_ch_r1_u1_1700000000");
  // An empty part keeps its separator, hence the double underscore, so the parts stay in their
  // places.
  EXPECT_EQ(BuildSessionId("", "r1", "u1", "1"), "session__r1_u1_1");
}

}  // namespace
}  // namespace zevo_interact_plugin
