// Session id, engine options and capture options.
#include "engine_options.h"

#include <ctime>
#include <nlohmann/json.hpp>

#include "plugin_arguments/argument_getters.h"

namespace zevo_interact_plugin {
namespace {

using plugin_arguments::GetBoolArg;
using plugin_arguments::GetIntArg;
using plugin_arguments::GetStringArg;

// Compact, members in key order (nlohmann's object is ordered), non-ASCII as
// UTF-8. Bytes that are not UTF-8 become U+FFFD instead of failing the call.
std::string Compact(const nlohmann::json& object) {
  return object.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

// An empty part still leaves its underscore: channel "c", empty room, user "u" and time
// "1700000000" give "session_c__u_1700000000".
std::string BuildSessionId(const std::string& channel_id, const std::string& room_id, const std::string& user_id,
                           const std::string& time_text) {
  return "session_" + channel_id + "_" + room_id + "_" + user_id + "_" + time_text;
}

std::string CurrentTimeText() { return std::to_string(static_cast<int64_t>(std::time(nullptr))); }

std::string BuildEngineOptionJson(const toolkit::EncodableMap& options) {
  nlohmann::json json = nlohmann::json::object();
  // These flags keep their name and are written whatever their value, so the library gets an
  // explicit true or false for each of them.
  for (const char* flag : {"enable_camera_preview_flipx", "enable_camera_push_flipx", "enable_fec",
                           "enable_test_environment", "enable_custom_cdn_publish"}) {
    json[flag] = GetBoolArg(options, flag);
  }
  // This flag is renamed on the way: the application's option and the library's key differ.
  json["use_zelto_test_env"] = GetBoolArg(options, "enable_test_environment_zelto");

  // Copies a text option under the library's key, and leaves the key out when the text is empty,
  // so that the library sees no member instead of an empty one.
  const auto text_when_set = [&](const char* option, const char* key) {
    const std::string value = GetStringArg(options, option);
    if (!value.empty()) json[key] = value;
  };
  text_when_set("use_vendor", "vendor");
  text_when_set("push_addr", "push_addr");
  text_when_set("pull_addr", "pull_addr");
  text_when_set("push_addr_aux", "push_addr_aux");
  text_when_set("pull_addr_aux", "pull_addr_aux");
  text_when_set("rtc_sfu_address", "rtc_sfu_address");

  // Level 0 is a value of its own and is passed on; only a negative number leaves the key out.
  if (const int32_t level = GetIntArg(options, "vendor_log_level"); level >= 0) json["vendor_log_level"] = level;
  // Here 0 is left out as well, and the key changes its name.
  if (const int32_t views = GetIntArg(options, "zelto_max_view_index"); views > 0) json["zelto_max_channels"] = views;
  if (const int32_t mode = GetIntArg(options, "aec_mode"); mode >= 0) json["aec_mode"] = mode;
  return Compact(json);
}

std::string BuildCaptureOptionsText(int32_t width, int32_t height, int32_t fps, int32_t bitrate) {
  // One figure of 0 or less is enough: 1280, 720, 15 and 0 give the four letters "null", a JSON
  // text and not a null pointer.
  if (width <= 0 || height <= 0 || fps <= 0 || bitrate <= 0) return "null";
  // A braced list of pairs that each start with a string becomes a JSON object: 1280, 720, 15,
  // 1200 give {"bitrate":1200,"fps":15,"height":720,"width":1280}.
  return Compact({{"bitrate", bitrate}, {"fps", fps}, {"height", height}, {"width", width}});
}

// The id that the type does not name is ignored: type 2 with screen 5 and window 77 gives 77.
int64_t CaptureSourceId(int32_t source_type, int32_t screen_id, int32_t window_id) {
  if (source_type == 1) return screen_id;
  if (source_type == 2) return window_id;
  return 0;
}

}  // namespace zevo_interact_plugin
