// The interactive plug-in's native side as a fake on a real messenger: serves
// the channel's 46 methods with the plug-in's answers (not-implemented for any
// other name, "Bad Arguments" for an empty map where arguments are needed),
// records every call, and sends "onListener" events, by hand or, as the engine
// would, in answer to loading, joining, leaving and role changes.
//
//   FakeInteractiveNative native;           // installs itself as the app's messenger
//   native.behaviour.engineLoads = false;   // "loadEngineData" stays unanswered by events
//   native.emitEvent(4);                    // connection interrupted
//   native.methods();                       // {"setPublicServiceInfo", "loadEngineData", ...}
#pragma once

#include "toolkit/encodable_value.h"
#include "toolkit/messenger_hub.h"
#include "toolkit/method_channel.h"
#include "toolkit_qt/qt_task_runner.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kelvo::testing {

class FakeInteractiveNative {
public:
  struct Call {
    std::string method;
    toolkit::EncodableValue arguments;
  };
  // Which engine events follow the calls that cause them, each in a later turn of the loop.
  struct Behaviour {
    bool engineLoads = true;    // "loadEngineData" -> type 0
    bool joinsChannel = true;   // "joinChannel" -> type 1
    bool leavesChannel = true;  // "leaveChannel" -> type 8
    bool confirmsRole = true;   // "setClientRole" -> type 7 with the new role
  };

  FakeInteractiveNative();
  ~FakeInteractiveNative();
  FakeInteractiveNative(const FakeInteractiveNative&) = delete;
  FakeInteractiveNative& operator=(const FakeInteractiveNative&) = delete;

  Behaviour behaviour;
  // Off: calls and answers are not kept (long runs).
  bool recordCalls = true;

  const std::vector<Call>& calls() const { return _calls; }
  std::vector<std::string> methods() const;
  const Call* last(const std::string& method) const;
  int count(const std::string& method) const;
  void clearCalls() { _calls.clear(); }

  // Answers of the device list methods.
  toolkit::EncodableList videoDevices;
  toolkit::EncodableList audioInputDevices;
  toolkit::EncodableList audioOutputDevices;

  // Sends "onListener" {"type", "params"} ("params" left out when null).
  void emitEvent(int type, const toolkit::EncodableValue& params = toolkit::EncodableValue());
  // Sends raw arguments and keeps the application's answer.
  void sendRaw(const toolkit::EncodableValue& arguments);
  // "success", "error <code>" or "notImplemented"; nothing until answered.
  const std::vector<std::string>& answers() const { return _answers; }

  // The first frame of a stream: event 2 (camera, remote) or 18 (screen capture)
  // with a new texture id, which it returns.
  int64_t renderFirstFrame(const std::string& uid, const std::string& streamName, int width, int height,
                           bool screenCapture = false);

private:
  void onCall(const toolkit::MethodCall& call, std::unique_ptr<toolkit::MethodResult> result);
  void followUp(const toolkit::MethodCall& call);
  void keepAnswer(std::string answer);

  toolkit::app::QtTaskRunner _runner;
  toolkit::MessengerHub _hub;
  std::unique_ptr<toolkit::MethodChannel> _channel;
  std::vector<Call> _calls;
  std::vector<std::string> _answers;
  int64_t _nextTextureId = 100;
};

}  // namespace kelvo::testing
