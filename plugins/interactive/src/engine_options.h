// The texts the plug-in builds for the library: the session id and the engine
// option JSON of "loadEngineData", the capture options and source of
// "startScreenCapture".
#pragma once

#include <cstdint>
#include <string>

#include "toolkit/encodable_value.h"

namespace zevo_interact_plugin {

// "session_" + channel id + "_" + room id + "_" + user id + "_" + time text.
std::string BuildSessionId(const std::string& channel_id, const std::string& room_id, const std::string& user_id,
                           const std::string& time_text);
// The current Unix time in whole seconds, in decimal.
std::string CurrentTimeText();
// The engine options that the library reads, from the application's option
// map, as compact JSON with its members in key order and texts in UTF-8.
std::string BuildEngineOptionJson(const toolkit::EncodableMap& options);
// {"bitrate":B,"fps":F,"height":H,"width":W} when all four are above 0, else "null".
std::string BuildCaptureOptionsText(int32_t width, int32_t height, int32_t fps, int32_t bitrate);
// The id of the source a capture of `source_type` names: the screen for 1, the
// window for 2, 0 for anything else.
int64_t CaptureSourceId(int32_t source_type, int32_t screen_id, int32_t window_id);

}  // namespace zevo_interact_plugin
