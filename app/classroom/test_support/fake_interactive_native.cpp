/*
 * Plays the native side of the interactive method channel for tests. The constructor gives the
 * application one end of a message hub and listens on the other, so calls from the app arrive in
 * onCall. That method records the call, answers it from fixed tables and configurable device
 * lists, and lets followUp send the event a working engine would send next. Tests can also send
 * events themselves with emitEvent, sendRaw or renderFirstFrame, and then inspect the recorded
 * calls and the app's answers. The app's messenger is shared state, which the destructor gives
 * back.
 */
#include "fake_interactive_native.h"

#include "core/services/app_channels.h"

#include <algorithm>
#include <set>

namespace kelvo::testing {

using toolkit::EncodableMap;
using toolkit::EncodableValue;

namespace {

// Names are matched exactly. A method missing from this list is answered as not implemented, so a
// new native call has to be added here before a test can use it.
const std::vector<std::string>& servedMethods() {
  static const std::vector<std::string> names{
      "coreOnAppStart", "setLogLevel", "setPublicServiceInfo", "loadEngineData", "enableVideo", "enableLocalVideo",
      "setVideoProfile", "setVideoEncoderConfiguration", "setupLocalVideo", "updateLocalStreamName",
      "removeLocalVideo", "joinChannel", "setClientRole", "startPreview", "leaveChannel", "destory",
      "enableTestEnvironment", "disableVideo", "stopPreview", "setupRemoteVideo", "removeRemoteVideo",
      "muteLocalVideoStream", "muteAllRemoteVideoStreams", "muteRemoteVideoStream", "isSpeakerphoneEnabled",
      "setAudioProfile", "adjustRecordingSignalVolume", "enableAudioVolumeIndication", "muteLocalAudioStream",
      "muteRemoteAudioStream", "muteAllRemoteAudioStreams", "enableInEarMonitoring", "startScreenCapture",
      "stopScreenCapture", "startScreenCapturePublish", "stopScreenCapturePublish", "resetExtraStreamSource",
      "getScreenList", "getWindowList", "clearScreenList", "clearWindowList", "getVideoDeviceList",
      "getAudioDeviceList", "setVideoDevice", "getVideoDevice", "setAudioDevice"};
  return names;
}

// The methods that answer "Bad Arguments" to an empty argument map.
bool needsArguments(const std::string& method) {
  static const std::set<std::string> names{
      "setPublicServiceInfo", "loadEngineData", "enableLocalVideo", "setVideoProfile",
      "setVideoEncoderConfiguration", "setupLocalVideo", "updateLocalStreamName", "removeLocalVideo",
      "setClientRole", "enableTestEnvironment", "setupRemoteVideo", "removeRemoteVideo", "muteLocalVideoStream",
      "muteAllRemoteVideoStreams", "muteRemoteVideoStream", "setAudioProfile", "adjustRecordingSignalVolume",
      "enableAudioVolumeIndication", "muteLocalAudioStream", "muteRemoteAudioStream", "muteAllRemoteAudioStreams",
      "enableInEarMonitoring", "startScreenCapture", "stopScreenCapture", "startScreenCapturePublish",
      "resetExtraStreamSource", "getAudioDeviceList", "setVideoDevice", "setAudioDevice"};
  return names.count(method) != 0;
}

const EncodableMap& argumentsOf(const toolkit::MethodCall& call) {
  // A static map, so that the returned reference stays valid when the arguments are absent or are
  // not a map.
  static const EncodableMap empty;
  const auto* map = call.arguments().GetIf<EncodableMap>();
  return map ? *map : empty;
}

EncodableValue argument(const toolkit::MethodCall& call, const char* key) {
  const EncodableMap& map = argumentsOf(call);
  const auto found = map.find(EncodableValue(key));
  // A missing key gives a null value, so a caller can't tell it from a key that is present with
  // null.
  return found == map.end() ? EncodableValue() : found->second;
}

}  // namespace

FakeInteractiveNative::FakeInteractiveNative()
    : _hub(_runner), _channel(std::make_unique<toolkit::MethodChannel>(&_hub.native(), "com.zevocast.interactive")) {
  AppChannels::setMessenger(&_hub.application());
  _channel->SetMethodCallHandler(
      [this](const toolkit::MethodCall& call, std::unique_ptr<toolkit::MethodResult> result) {
        onCall(call, std::move(result));
      });
}

FakeInteractiveNative::~FakeInteractiveNative() {
  // The handler captures this object, so it has to be removed before the object goes.
  _channel->SetMethodCallHandler(nullptr);
  // The messenger is cleared only while it is still this fake's; one that was installed later
  // stays in place.
  if (&AppChannels::messenger() == &_hub.application()) AppChannels::setMessenger(nullptr);
}

void FakeInteractiveNative::onCall(const toolkit::MethodCall& call, std::unique_ptr<toolkit::MethodResult> result) {
  const std::string& method = call.method_name();
  // Recorded before any check, so calls that are refused below also show up in methods, last and
  // count.
  if (recordCalls) _calls.push_back({method, call.arguments()});
  const auto& served = servedMethods();
  if (std::find(served.begin(), served.end(), method) == served.end()) {
    result->NotImplemented();
    return;
  }
  // Arguments that are not a map count as empty too. A refused call returns here and causes no
  // follow-up event.
  if (needsArguments(method) && argumentsOf(call).empty()) {
    result->Error("Bad Arguments", "Null constraints arguments received");
    return;
  }
  if (method == "getVideoDeviceList") {
    result->Success(videoDevices);
  } else if (method == "getAudioDeviceList") {
    // Device type 1 selects the output devices; another value, or none, selects the inputs.
    result->Success(argument(call, "deviceType") == EncodableValue(int32_t{1}) ? audioOutputDevices
                                                                               : audioInputDevices);
  } else if (method == "setVideoDevice") {
    result->Success(true);
  } else if (method == "getVideoDevice") {
    result->Success("");
  } else {
    result->Success();
  }
  // Runs after the result was given, so the call is answered before the event it causes is sent.
  followUp(call);
}

// Each event has its own switch in behaviour. With the switch off the call still succeeds but no
// event follows, which lets a test play an engine that stays silent.
void FakeInteractiveNative::followUp(const toolkit::MethodCall& call) {
  const std::string& method = call.method_name();
  if (method == "loadEngineData" && behaviour.engineLoads) {
    emitEvent(0);
  } else if (method == "joinChannel" && behaviour.joinsChannel) {
    emitEvent(1, EncodableMap{{"channel", ""}, {"uid", ""}});
  } else if (method == "leaveChannel" && behaviour.leavesChannel) {
    emitEvent(8);
  } else if (method == "setClientRole" && behaviour.confirmsRole) {
    const EncodableValue role = argument(call, "clientRole");
    // Old and new role are both the requested one, since the fake doesn't remember an earlier
    // role.
    emitEvent(7, EncodableMap{{"newRole", role}, {"oldRole", role}});
  }
}

void FakeInteractiveNative::emitEvent(int type, const EncodableValue& params) {
  EncodableMap message{{"type", int32_t(type)}};
  // Null params leave the key out altogether: type 0 with null params is sent as a map holding
  // only type 0.
  if (!params.IsNull()) message[EncodableValue("params")] = params;
  sendRaw(message);
}

void FakeInteractiveNative::sendRaw(const EncodableValue& arguments) {
  // The app's reply comes back through one of three callbacks and is kept as text. An error keeps
  // its code but not its message, so code X is stored as "error X".
  _channel->InvokeMethod(
      "onListener", arguments,
      std::make_unique<toolkit::MethodResultFunctions>(
          [this](const EncodableValue&) { keepAnswer("success"); },
          [this](const std::string& code, const std::string&, const EncodableValue&) { keepAnswer("error " + code); },
          [this] { keepAnswer("notImplemented"); }));
}

void FakeInteractiveNative::keepAnswer(std::string answer) {
  // The same switch governs the recorded calls, so turning it off stops both lists from growing.
  if (recordCalls) _answers.push_back(std::move(answer));
}

int64_t FakeInteractiveNative::renderFirstFrame(const std::string& uid, const std::string& streamName, int width,
                                                int height, bool screenCapture) {
  // The id is taken before the counter moves on, so successive calls return different ids, for
  // example 5 and then 6.
  const int64_t textureId = _nextTextureId++;
  // Event 18 announces a screen capture's frame and event 2 an ordinary stream's; the fields are
  // the same for both.
  emitEvent(screenCapture ? 18 : 2, EncodableMap{{"textureId", textureId},
                                                 {"streamName", streamName},
                                                 {"width", int32_t(width)},
                                                 {"height", int32_t(height)},
                                                 {"uid", uid}});
  return textureId;
}

std::vector<std::string> FakeInteractiveNative::methods() const {
  std::vector<std::string> names;
  // Keeps the order of the calls and repeats a name for each time it was called.
  for (const Call& call : _calls) names.push_back(call.method);
  return names;
}

const FakeInteractiveNative::Call* FakeInteractiveNative::last(const std::string& method) const {
  // Searches from the newest call backwards. The pointer leads into the recorded list, so use it
  // before more calls are recorded; it is null if the method was never recorded.
  for (auto it = _calls.rbegin(); it != _calls.rend(); ++it) {
    if (it->method == method) return &*it;
  }
  return nullptr;
}

int FakeInteractiveNative::count(const std::string& method) const {
  // Counts recorded calls only, so calls made while recording was off are not included.
  return static_cast<int>(
      std::count_if(_calls.begin(), _calls.end(), [&](const Call& c) { return c.method == method; }));
}

}  // namespace kelvo::testing
