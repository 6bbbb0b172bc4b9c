// A plug-in registered with a real registrar, messenger hub and texture store:
// calls go from the application side through the codec, and the test thread
// plays the platform thread by draining the task runner.
//
//   plugin_testing::PluginHarness plugin(ZevoPlayerPluginRegisterWithRegistrar);
//   plugin_testing::Reply reply = plugin.Call("com.zevocast.common", "coreOnAppStart", args);
//   plugin.AcceptCalls("com.zevocast.interactive");              // calls the plug-in makes
//   std::vector<toolkit::MethodCall> calls = plugin.TakeCalls("com.zevocast.interactive");
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "toolkit/messenger_hub.h"
#include "toolkit/plugin_registrar.h"
#include "toolkit/queued_task_runner.h"
#include "toolkit/standard_method_codec.h"
#include "toolkit/texture_store.h"

namespace plugin_testing {

// One decoded reply: a value, an error, or not implemented (empty reply).
struct Reply {
  bool not_implemented = false;
  std::optional<toolkit::EncodableValue> value;
  std::optional<toolkit::MethodError> error;

  bool IsNull() const { return value && value->IsNull(); }
  bool IsBadArguments() const {
    return error && error->code == "Bad Arguments" && error->message == "Null constraints arguments received";
  }
};

inline std::ostream& operator<<(std::ostream& out, const Reply& reply) {
  if (reply.not_implemented) return out << "not implemented";
  if (reply.error) return out << "error " << reply.error->code << " / " << reply.error->message.value_or("(null)");
  return out << "value " << (reply.value ? toolkit::ToDebugString(*reply.value) : "(none)");
}

class PluginHarness {
 public:
  explicit PluginHarness(toolkit::PluginRegistration registration) { registration(registrar_->ref()); }
  // Destroys the plug-in first, then runs what its destruction left queued.
  ~PluginHarness() {
    registrar_.reset();
    runner.RunPending();
  }
  PluginHarness(const PluginHarness&) = delete;
  PluginHarness& operator=(const PluginHarness&) = delete;

  Reply Call(const std::string& channel, const std::string& method,
             const toolkit::EncodableValue& arguments = toolkit::EncodableValue()) {
    std::optional<std::vector<uint8_t>> bytes;
    hub.application().Send(channel,
                           toolkit::StandardMethodCodec::EncodeMethodCall(toolkit::MethodCall(method, arguments)),
                           [&bytes](std::vector<uint8_t> reply) { bytes = std::move(reply); });
    runner.RunPending();
    Reply reply;
    EXPECT_TRUE(bytes) << method << " never answered";
    if (!bytes || bytes->empty()) {
      reply.not_implemented = true;
      return reply;
    }
    auto envelope = toolkit::StandardMethodCodec::DecodeEnvelope(*bytes);
    EXPECT_TRUE(envelope) << method << ": undecodable reply";
    if (envelope && envelope->IsSuccess()) reply.value = envelope->value();
    if (envelope && !envelope->IsSuccess()) reply.error = envelope->error();
    return reply;
  }

  // Subscribes the application to an event channel; its events collect in TakeEvents.
  void Listen(const std::string& channel) {
    hub.application().SetMessageHandler(channel,
                                        [this, channel](std::vector<uint8_t> message, toolkit::BinaryReply reply) {
                                          auto envelope = toolkit::StandardMethodCodec::DecodeEnvelope(message);
                                          if (envelope && envelope->IsSuccess())
                                            events_[channel].push_back(envelope->value());
                                          reply({});
                                        });
    const Reply answer = Call(channel, "listen");
    EXPECT_TRUE(answer.IsNull()) << answer;
  }
  void Cancel(const std::string& channel) { Call(channel, "cancel"); }

  std::vector<toolkit::EncodableValue> TakeEvents(const std::string& channel) {
    runner.RunPending();
    return std::exchange(events_[channel], {});
  }

  // The application answers the plug-in's method calls on `channel` with
  // success; they collect in TakeCalls.
  void AcceptCalls(const std::string& channel) {
    hub.application().SetMessageHandler(channel,
                                        [this, channel](std::vector<uint8_t> message, toolkit::BinaryReply reply) {
                                          auto call = toolkit::StandardMethodCodec::DecodeMethodCall(message);
                                          EXPECT_TRUE(call) << "undecodable call on " << channel;
                                          if (call) calls_[channel].push_back(std::move(*call));
                                          reply(toolkit::StandardMethodCodec::EncodeSuccessEnvelope());
                                        });
  }
  std::vector<toolkit::MethodCall> TakeCalls(const std::string& channel) {
    runner.RunPending();
    return std::exchange(calls_[channel], {});
  }
  // Calls collected so far, without running the task runner.
  size_t CallCount(const std::string& channel) { return calls_[channel].size(); }

  // Destroys the registrar and with it the plug-in, before the harness ends.
  void DestroyPlugin() { registrar_.reset(); }

  toolkit::QueuedTaskRunner runner;
  toolkit::MessengerHub hub{runner};
  toolkit::TextureStore textures{runner};

 private:
  std::unique_ptr<toolkit::PluginRegistrar> registrar_ =
      std::make_unique<toolkit::PluginRegistrar>(hub.native(), textures, runner);
  std::map<std::string, std::vector<toolkit::EncodableValue>> events_;
  std::map<std::string, std::vector<toolkit::MethodCall>> calls_;
};

// The reply's value of type T; a test failure and T{} for anything else.
template <typename T>
T ValueOf(const Reply& reply) {
  const T* held = reply.value ? reply.value->GetIf<T>() : nullptr;
  EXPECT_NE(held, nullptr) << reply;
  return held ? *held : T{};
}

}  // namespace plugin_testing
