// Each channel method as the application calls it: the library calls it makes,
// with their arguments (from the library's call log), and the reply.
#include <gtest/gtest.h>

#include <ctime>
#include <sstream>
#include <string>

#include "interactive_harness.h"

namespace zevo_interact_plugin_test {
namespace {

// Stands for an argument that the row does not fix (the session id's time).
constexpr const char* kAny = "*";

// The default argument is a null EncodableValue, so Success() expects a reply that holds a value
// which is null. That differs from NotImplemented(), whose value is std::nullopt, and SameReply
// tells the two apart.
Reply Success(EncodableValue value = EncodableValue()) { return Reply{false, std::move(value), std::nullopt}; }
Reply NotImplemented() { return Reply{true, std::nullopt, std::nullopt}; }

// All three parts must agree, so an error reply cannot pass for a success and a null value cannot
// pass for an absent one.
bool SameReply(const Reply& a, const Reply& b) {
  return a.not_implemented == b.not_implemented && a.value == b.value && a.error == b.error;
}

// Compares two call logs position by position, so the order of the library calls counts as well as
// their names and arguments. Arguments are compared as the text the log holds: "true", "-1" and
// "null" are strings here.
bool SameCalls(const LibraryCalls& actual, const LibraryCalls& expected) {
  // A missing or extra call fails here, and equal sizes keep the indexing of `expected` below
  // within bounds.
  if (actual.size() != expected.size()) return false;
  for (size_t i = 0; i < actual.size(); ++i) {
    // The argument counts are compared before the inner loop, which indexes both lists with the
    // same `j`.
    if (actual[i].name != expected[i].name || actual[i].arguments.size() != expected[i].arguments.size()) return false;
    for (size_t j = 0; j < actual[i].arguments.size(); ++j) {
      // The wildcard works on the expected side only. A call that was really made with "*" as its
      // argument gets no special treatment and must match what the row says.
      if (expected[i].arguments[j] != kAny && actual[i].arguments[j] != expected[i].arguments[j]) return false;
    }
  }
  // Two empty logs also end up here and count as equal, which is how a row with no calls states
  // that the method must leave the library alone.
  return true;
}

// Puts each call on its own line for the failure message. An empty log gives an empty string, so
// nothing after "made:" means that no library call happened.
std::string Describe(const LibraryCalls& calls) {
  std::ostringstream out;
  for (const auto& call : calls) out << "\n  " << call;
  return out.str();
}

// One step of the table: the call to make and what must come of it. Rows are not independent,
// since they run against one plug-in and see the state that earlier rows left.
struct Row {
  const char* method;
  // A null value stands for a call without arguments, which is not the same input as an empty map:
  // both forms of "getVideoDeviceList" have their own row.
  EncodableValue arguments;
  // The complete list of library calls in order. An empty list asserts that there are none; it
  // does not mean that the calls are unchecked.
  LibraryCalls calls;
  Reply reply;
};

// Two adjacent raw literals that the compiler joins into one JSON text. The comparison is textual,
// so key order, spacing and the spelling of each value must match exactly. The row that uses it
// also passes "open_hardware_decode", which does not appear in this text.
constexpr const char* kDefaultOptions =
    R"({"enable_camera_preview_flipx":false,"enable_camera_push_flipx":false,"enable_custom_cdn_publish":false,)"
    R"("enable_fec":true,"enable_test_environment":false,"use_zelto_test_env":false})";

// With all five entries present, the expected StartScreenCapture call ends in a JSON text of them
// in alphabetical key order. Take one out, as the row without "fps" does, and that argument
// becomes "null" while SetScreenCaptureConfig gets -1 in the place of the missing number: 1280,
// 720, -1, 1500.
const EncodableMap kCaptureOptions{{"screenId", 2}, {"width", 1280}, {"height", 720}, {"fps", 15}, {"bitrate", 1500}};

// Takes the map by value, so the erase works on a copy and the shared kCaptureOptions stays whole
// for the rows after it. Erasing a key that is not there changes nothing.
EncodableMap Without(EncodableMap map, const char* key) {
  map.erase(EncodableValue(key));
  return map;
}

using MethodTable = InteractiveTest;

// Runs the rows in order through one plug-in instance, so moving a row can change what a later one
// sees. For example, "setVideoDevice" selects camera-1 and answers true, the next row asks for
// camera-9 and gets false, and "getVideoDevice" then still answers camera-1. In the same way the
// second "destory" row shows that a repeated release makes the same three library calls and
// succeeds again.
TEST_F(MethodTable, EachMethodMakesItsLibraryCallsAndAnswers) {
  // A default-constructed value is null and stands for a call made without arguments.
  const EncodableValue none;
  // The reply must equal the whole list, so the order of the devices and the exact set of keys in
  // each map are part of the expectation.
  const EncodableList cameras{EncodableMap{{"deviceId", "camera-0"}, {"deviceName", "Virtual HD Camera"}},
                              EncodableMap{{"deviceId", "camera-1"}, {"deviceName", "Virtual Document Camera"}}};
  // Expected for "deviceType" 1. The "setAudioDevice" row pairs "deviceType" 0 with a microphone
  // id, so the two numbers must not be swapped.
  const EncodableList speakers{EncodableMap{{"deviceId", "speaker-0"}, {"deviceName", "Virtual Speakers"}},
                               EncodableMap{{"deviceId", "speaker-1"}, {"deviceName", "Virtual Headphones"}}};
  // Several rows pin how arguments are read. A value of another type counts as missing:
  // "clientRole" as int64_t 2 reaches the library as -1 while a plain 1 arrives as 1, and "mute"
  // given as the integer 1 becomes false. A missing number becomes -1, as in the
  // "setVideoEncoderConfiguration" row with only "orientationMode". Argument order also differs
  // between library calls: SetupRemoteVideo takes the user before the stream, RemoveRemoteVideo
  // the stream before the user. The last two rows show that method names match exactly, including
  // case and a trailing space.
  const Row rows[] = {
      {"coreOnAppStart", EncodableMap{{"appId", "a"}}, {}, Success()},
      {"setLogLevel", EncodableMap{{"logLevel", 7}}, {}, Success()},
      {"setPublicServiceInfo",
       EncodableMap{{"serviceName", "svc"},
                    {"appKey", "key"},
                    {"userSign", "sign"},
                    {"channelId", "ch"},
                    {"optionInfoDict", EncodableMap{}}},
       {{"SetPublicServiceInfo", {"svc", "key", "sign", "ch", "(null)"}},
        {"SetVideoFormatPreference", {"2"}},
        {"SetLocalVideoRenderCallback", {"set"}},
        {"SetRemoteVideoRenderCallback", {"set"}}},
       Success()},
      {"loadEngineData",
       EncodableMap{{"roomId", "r1"},
                    {"userId", "u1"},
                    {"dataCollectModel", 1},
                    {"optionInfoDict", EncodableMap{{"enable_fec", true}, {"open_hardware_decode", "1"}}}},
       {{"LoadEngine", {"r1", "u1", kAny, kDefaultOptions, "set"}}},
       Success()},
      {"enableVideo", none, {{"EnableVideo", {}}}, Success()},
      {"enableLocalVideo", EncodableMap{{"enabled", true}}, {{"EnableLocalVideo", {"true"}}}, Success()},
      {"setVideoProfile", EncodableMap{{"profile", 3}}, {{"SetVideoProfile", {"3", "false"}}}, Success()},
      {"setVideoEncoderConfiguration",
       EncodableMap{{"width", 640}, {"height", 360}, {"frameRate", 15}, {"bitrate", 400}, {"orientationMode", 1}},
       {{"SetVideoProfileEx", {"640", "360", "15", "400"}}},
       Success()},
      {"setVideoEncoderConfiguration",
       EncodableMap{{"orientationMode", 1}},
       {{"SetVideoProfileEx", {"-1", "-1", "-1", "-1"}}},
       Success()},
      {"setupLocalVideo",
       EncodableMap{{"renderMode", 2}, {"userId", "u1"}, {"streamName", "cam-u1"}},
       {{"SetupLocalVideo", {"null", "2", "u1", "cam-u1"}}},
       Success()},
      {"updateLocalStreamName",
       EncodableMap{{"sourceType", 0}, {"streamName", "cam-u1"}},
       {{"UpdateLocalStreamId", {"0", "cam-u1"}}},
       Success()},
      {"removeLocalVideo", EncodableMap{{"userId", "u1"}, {"streamName", "cam-u1"}}, {}, Success()},
      {"joinChannel", none, {{"JoinChannel", {}}}, Success()},
      {"setClientRole", EncodableMap{{"clientRole", 1}}, {{"SetClientRole", {"1"}}}, Success()},
      {"setClientRole", EncodableMap{{"clientRole", int64_t{2}}}, {{"SetClientRole", {"-1"}}}, Success()},
      {"startPreview", none, {{"StartPreview", {}}}, Success()},
      {"setupRemoteVideo",
       EncodableMap{{"userId", "u2"}, {"streamName", "cam-u2"}},
       {{"SetupRemoteVideo", {"null", "1", "u2", "cam-u2"}}, {"SetRemoteVideoExternalRender", {"u2", "cam-u2"}}},
       Success()},
      {"removeRemoteVideo",
       EncodableMap{{"userId", "u2"}, {"streamName", "cam-u2"}},
       {{"RemoveRemoteVideo", {"cam-u2", "u2"}}},
       Success()},
      {"removeRemoteVideo",
       EncodableMap{{"userId", "u3"}, {"streamName", "never-rendered"}},
       {{"RemoveRemoteVideo", {"never-rendered", "u3"}}},
       Success()},
      {"muteLocalVideoStream", EncodableMap{{"mute", true}}, {{"MuteLocalVideoStream", {"true"}}}, Success()},
      {"muteLocalAudioStream", EncodableMap{{"mute", 1}}, {{"MuteLocalAudioStream", {"false"}}}, Success()},
      {"enableAudioVolumeIndication",
       EncodableMap{{"interval", 300}, {"smooth", 3}},
       {{"EnableAudioVolumeIndication", {"300", "3"}}},
       Success()},
      {"enableTestEnvironment", EncodableMap{{"x", 1}}, {}, Success()},
      {"muteAllRemoteVideoStreams", EncodableMap{{"mute", true}}, {}, Success()},
      {"muteRemoteVideoStream", EncodableMap{{"mute", true}}, {}, Success()},
      {"isSpeakerphoneEnabled", none, {}, Success()},
      {"setAudioProfile", EncodableMap{{"x", 1}}, {}, Success()},
      {"adjustRecordingSignalVolume", EncodableMap{{"x", 1}}, {}, Success()},
      {"muteRemoteAudioStream", EncodableMap{{"x", 1}}, {}, Success()},
      {"muteAllRemoteAudioStreams", EncodableMap{{"x", 1}}, {}, Success()},
      {"enableInEarMonitoring", EncodableMap{{"x", 1}}, {}, Success()},
      {"startScreenCapture",
       EncodableMap{{"sourceType", 1}, {"userId", "u1"}, {"streamName", "share-u1"}, {"options", kCaptureOptions}},
       {{"SetScreenCaptureVideoRenderCallback", {"set"}},
        {"SetScreenCaptureConfig", {"1280", "720", "15", "1500"}},
        {"StartScreenCapture",
         {"u1", "share-u1", "1", "2", "null", "1", R"({"bitrate":1500,"fps":15,"height":720,"width":1280})"}}},
       Success()},
      {"startScreenCapture",
       EncodableMap{{"sourceType", 1},
                    {"userId", "u1"},
                    {"streamName", "share-u1"},
                    {"options", Without(kCaptureOptions, "fps")}},
       {{"SetScreenCaptureVideoRenderCallback", {"set"}},
        {"SetScreenCaptureConfig", {"1280", "720", "-1", "1500"}},
        {"StartScreenCapture", {"u1", "share-u1", "1", "2", "null", "1", "null"}}},
       Success()},
      {"startScreenCapture",
       EncodableMap{{"sourceType", 3}, {"userId", "u1"}, {"streamName", "share-u1"}, {"options", kCaptureOptions}},
       {{"SetScreenCaptureVideoRenderCallback", {"set"}},
        {"SetScreenCaptureConfig", {"1280", "720", "15", "1500"}},
        {"StartScreenCapture",
         {"u1", "share-u1", "3", "0", "null", "1", R"({"bitrate":1500,"fps":15,"height":720,"width":1280})"}}},
       Success()},
      {"startScreenCapture",
       EncodableMap{{"sourceType", 2},
                    {"userId", "u1"},
                    {"streamName", "share-u1"},
                    {"options", EncodableMap{{"windowId", int64_t{131090}}}}},
       {{"SetScreenCaptureVideoRenderCallback", {"set"}},
        {"SetScreenCaptureConfig", {"-1", "-1", "-1", "-1"}},
        {"StartScreenCapture", {"u1", "share-u1", "2", "-1", "null", "1", "null"}}},
       Success()},
      {"startScreenCapturePublish",
       EncodableMap{{"options", kCaptureOptions}},
       {{"StartScreenCapturePublish", {"(null)"}}},
       Success()},
      {"resetExtraStreamSource",
       EncodableMap{{"userId", "u1"},
                    {"streamName", "share-u1"},
                    {"sourceType", 2},
                    {"options", EncodableMap{{"windowId", 131090}}}},
       {{"UpdateScreenCaptureSource", {"u1", "share-u1", "2", "131090"}}},
       Success()},
      {"stopScreenCapture",
       EncodableMap{{"userId", "u1"}, {"streamName", "share-u1"}},
       {{"StopScreenCapture", {}}},
       Success()},
      {"stopScreenCapturePublish", EncodableMap{}, {{"StopScreenCapturePublish", {}}}, Success()},
      {"getScreenList",
       none,
       {{"SetScreenCaptureVideoRenderCallback", {"set"}}, {"GetScreenCaptureScreenSourceList", {}}},
       Success()},
      {"getWindowList", none, {{"GetScreenCaptureWindowSourceList", {}}}, Success()},
      {"clearScreenList", none, {}, Success()},
      {"clearWindowList", none, {}, Success()},
      {"getVideoDeviceList", none, {{"GetVideoDeviceList", {"set"}}, {"FreeDeviceList", {"set"}}}, Success(cameras)},
      {"getVideoDeviceList",
       EncodableMap{},
       {{"GetVideoDeviceList", {"set"}}, {"FreeDeviceList", {"set"}}},
       Success(cameras)},
      {"getAudioDeviceList",
       EncodableMap{{"deviceType", 1}},
       {{"GetAudioDeviceList", {"1", "set"}}, {"FreeDeviceList", {"set"}}},
       Success(speakers)},
      {"setVideoDevice", EncodableMap{{"deviceId", "camera-1"}}, {{"SetVideoDevice", {"camera-1"}}}, Success(true)},
      {"setVideoDevice", EncodableMap{{"deviceId", "camera-9"}}, {{"SetVideoDevice", {"camera-9"}}}, Success(false)},
      {"getVideoDevice", none, {{"GetVideoDevice", {"set", "255"}}}, Success("camera-1")},
      {"setAudioDevice",
       EncodableMap{{"deviceType", 0}, {"deviceId", "microphone-1"}},
       {{"SetAudioDevice", {"0", "microphone-1"}}},
       Success()},
      {"leaveChannel", none, {{"LeaveChannel", {}}}, Success()},
      {"stopPreview", none, {{"StopPreview", {}}}, Success()},
      {"disableVideo", none, {{"DisableVideo", {}}}, Success()},
      {"destory",
       none,
       {{"SetLocalVideoRenderCallback", {"null"}}, {"SetRemoteVideoRenderCallback", {"null"}}, {"ReleaseEngine", {}}},
       Success()},
      {"destory",
       none,
       {{"SetLocalVideoRenderCallback", {"null"}}, {"SetRemoteVideoRenderCallback", {"null"}}, {"ReleaseEngine", {}}},
       Success()},
      {"useHardwareEncoder", EncodableMap{{"hardwareEncoder", true}}, {}, NotImplemented()},
      {"setEnableSpeakerphone", EncodableMap{{"enableSpeaker", true}}, {}, NotImplemented()},
      {"switchCamera", none, {}, NotImplemented()},
      {"StartPreview", none, {}, NotImplemented()},
      {"startPreview ", none, {}, NotImplemented()},
  };
  // The checks inside are EXPECT rather than ASSERT, so one failing row is reported and the
  // remaining rows still run.
  for (const Row& row : rows) {
    // The reply is taken before the log is read, so the log holds the calls made while this method
    // was being served.
    const Reply reply = Call(row.method, row.arguments);
    EXPECT_TRUE(SameReply(reply, row.reply)) << row.method << " " << row.arguments << ": " << reply;
    // Taking the log also empties it, so each row is compared with its own calls. Without this,
    // the calls of one row would be counted against the next.
    const LibraryCalls calls = sim::TakeCallLog();
    // Prints both logs in full, because SameCalls only says that they differ and not where.
    EXPECT_TRUE(SameCalls(calls, row.calls))
        << row.method << " " << row.arguments << "\nmade:" << Describe(calls) << "\nexpected:" << Describe(row.calls);
  }
}

// Checks the shape session_<channel>_<room>_<user>_<seconds>. The engine is loaded twice, once
// without a channel id and once with "ch-9", and both ids are read from the LoadEngine calls
// afterwards.
TEST_F(MethodTable, TheSessionIdJoinsChannelRoomUserAndTheTimeInSeconds) {
  // Service information without a channel id, as before the first "setPublicServiceInfo".
  Call("setPublicServiceInfo", EncodableMap{{"serviceName", "svc"}});
  // This load supplies the first id, in which the place of the channel stays empty.
  Call("loadEngineData", EncodableMap{{"roomId", "r1"}, {"userId", "u1"}});
  // Read after the first load and before the second, so only the time in the second id can be held
  // against this lower limit.
  const auto before = std::to_string(std::time(nullptr));
  // The engine is released between the two loads, so the second load is a fresh start with new
  // service information.
  Call("destory");
  Call("setPublicServiceInfo", EncodableMap{{"channelId", "ch-9"}});
  Call("loadEngineData", EncodableMap{{"roomId", "r2"}, {"userId", "u2"}});
  // The upper limit for the time in the second id. With `before` it brackets the moment of that
  // load, however slowly the test runs.
  const auto after = std::to_string(std::time(nullptr));
  // The log also holds the calls of "setPublicServiceInfo" and "destory", so the ids are picked
  // out by call name and not by position.
  std::vector<std::string> session_ids;
  for (const auto& call : sim::TakeCallLog()) {
    // The session id is the third argument of LoadEngine, after the room and the user. It is the
    // argument that the table above leaves open with kAny.
    if (call.name == "LoadEngine") session_ids.push_back(call.arguments[2]);
  }
  // An ASSERT, because the lines below index both entries and must not run with fewer.
  ASSERT_EQ(session_ids.size(), 2u);
  // An empty channel id: two underscores in a row.
  EXPECT_EQ(session_ids[0].rfind("session__r1_u1_", 0), 0u) << session_ids[0];
  // Drops as many characters as the expected prefix has, here 19, which leaves the digits of the
  // time.
  const std::string time = session_ids[1].substr(std::string("session_ch-9_r2_u2_").size());
  // rfind with position 0 can match only at the very start, so a result of 0 means that the id
  // begins with this prefix.
  EXPECT_EQ(session_ids[1].rfind("session_ch-9_r2_u2_", 0), 0u) << session_ids[1];
  // The times are compared as strings. That gives the numeric order because second counts taken
  // this close together have the same number of digits, and both ends are included since the load
  // can fall in the same second as either reading.
  EXPECT_TRUE(time >= before && time <= after) << time;
}

// Sorts the methods by what they do with no arguments. The first group must answer with a
// bad-arguments error and leave the library untouched, the second must accept an empty map. A
// method moved from one group to the other changes what the application may leave out.
TEST_F(MethodTable, MethodsMarkedSoRefuseAnEmptyMapAndDoNothingElse) {
  // Having no library call of its own does not free a method from this check:
  // "enableTestEnvironment" makes none in the table above and accepts a map with an unrelated key,
  // yet it refuses an empty one.
  const char* refusing[] = {"setPublicServiceInfo",
                            "loadEngineData",
                            "enableLocalVideo",
                            "setVideoProfile",
                            "setVideoEncoderConfiguration",
                            "setupLocalVideo",
                            "updateLocalStreamName",
                            "removeLocalVideo",
                            "setClientRole",
                            "enableTestEnvironment",
                            "setupRemoteVideo",
                            "removeRemoteVideo",
                            "muteLocalVideoStream",
                            "muteAllRemoteVideoStreams",
                            "muteRemoteVideoStream",
                            "setAudioProfile",
                            "adjustRecordingSignalVolume",
                            "enableAudioVolumeIndication",
                            "muteLocalAudioStream",
                            "muteRemoteAudioStream",
                            "muteAllRemoteAudioStreams",
                            "enableInEarMonitoring",
                            "startScreenCapture",
                            "stopScreenCapture",
                            "startScreenCapturePublish",
                            "resetExtraStreamSource",
                            "getAudioDeviceList",
                            "setVideoDevice",
                            "setAudioDevice"};
  for (const char* method : refusing) {
    // Both ways of passing nothing are tried, the empty map and the null value, and they must be
    // refused alike.
    for (const EncodableValue& arguments : {EncodableValue(EncodableMap{}), EncodableValue()}) {
      const Reply reply = Call(method, arguments);
      EXPECT_TRUE(reply.IsBadArguments()) << method << " " << arguments << ": " << reply;
      // Shows that the refusal comes before any library call. Taking the log here also keeps the
      // calls of one method from being blamed on the next.
      EXPECT_TRUE(sim::TakeCallLog().empty()) << method;
    }
  }
  // Note the near neighbours: "stopScreenCapturePublish" accepts an empty map while
  // "stopScreenCapture" refuses it, and "getVideoDeviceList" accepts one while
  // "getAudioDeviceList" does not.
  const char* accepting[] = {"coreOnAppStart",
                             "setLogLevel",
                             "enableVideo",
                             "joinChannel",
                             "startPreview",
                             "leaveChannel",
                             "destory",
                             "disableVideo",
                             "stopPreview",
                             "isSpeakerphoneEnabled",
                             "stopScreenCapturePublish",
                             "getScreenList",
                             "getWindowList",
                             "clearScreenList",
                             "clearWindowList",
                             "getVideoDeviceList",
                             "getVideoDevice"};
  // Only the kind of reply is checked here. The library calls of these methods are the business of
  // the table test.
  for (const char* method : accepting) {
    const Reply reply = Call(method, EncodableMap{});
    EXPECT_FALSE(reply.error) << method << ": " << reply;
    // Checked apart from the error, because a not-implemented reply carries no error and would
    // pass the line above.
    EXPECT_FALSE(reply.not_implemented) << method;
  }
}

// Uses "startPreview" because it accepts both null and an empty map, so a refusal here can only
// come from the type of the arguments.
TEST_F(MethodTable, ArgumentsThatAreNotAMapAreRefused) {
  // A string, a list and a number. The list is empty, which shows that emptiness does not make it
  // pass for an empty map.
  for (const EncodableValue& arguments : {EncodableValue("text"), EncodableValue(EncodableList{}), EncodableValue(7)}) {
    const Reply reply = Call("startPreview", arguments);
    EXPECT_TRUE(reply.IsBadArguments()) << arguments << ": " << reply;
  }
  // Looked at once after the loop: none of the three calls may have reached the library.
  EXPECT_TRUE(sim::TakeCallLog().empty());
}

// Releases a joined room and loads the engine again without a second "setPublicServiceInfo". The
// new session id must still contain the channel id "ch" that was given before the release.
TEST_F(MethodTable, DestoryLetsTheApplicationStartOverWithTheSessionKept) {
  JoinRoom();
  Call("setupLocalVideo", EncodableMap{{"renderMode", 2}, {"userId", "u1"}, {"streamName", "cam-u1"}});
  Call("destory");
  EXPECT_FALSE(sim::EngineLoaded());
  // Throws away the calls of joining and releasing, so the count below covers the second load
  // alone.
  sim::TakeCallLog();
  Call("loadEngineData", EncodableMap{{"roomId", "r1"}, {"userId", "u1"}});
  const LibraryCalls calls = sim::TakeCallLog();
  // Loading makes exactly one library call. The ASSERT also guards the index on the next line.
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].arguments[2].rfind("session_ch_r1_u1_", 0), 0u) << "the channel id outlives destory";
  EXPECT_TRUE(sim::EngineLoaded());
}

}  // namespace
}  // namespace zevo_interact_plugin_test
