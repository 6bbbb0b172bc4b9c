// The player plug-in registered with a real registrar, messenger hub and
// texture store; calls go from the application side through the codec, and the
// test thread plays the platform thread by draining the task runner.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "toolkit/messenger_hub.h"
#include "toolkit/plugin_registrar.h"
#include "toolkit/queued_task_runner.h"
#include "toolkit/standard_method_codec.h"
#include "toolkit/texture_store.h"
#include "zevoplayer_plugin/zevo_player_plugin_registration.h"

namespace zevo_player_plugin_test {

// Drives the plug-in as an application would: Call encodes a method call, drains the runner and
// decodes the answer into a Reply. Listen installs a handler that stores decoded events by
// channel, and TakeEvents drains the runner again before handing them over. Everything shares one
// task runner, so queued work advances when a test calls one of these methods or runs the runner
// itself.
inline constexpr const char* kSdkChannel = "com.norvane.hearthnet/zevoplayer/sdk";
inline constexpr const char* kPlayerChannel = "com.norvane.hearthnet/zevoplayer/player";
inline constexpr const char* kDownloadChannel = "com.norvane.hearthnet/zevoplayer/download";

inline std::string PlayerEvents(int64_t texture_id) {
  return "com.norvane.hearthnet/zevoplayer/player/events#" + std::to_string(texture_id);
}
inline std::string TaskEvents(int64_t task_id) {
  return "com.norvane.hearthnet/zevoplayer/download/events#" + std::to_string(task_id);
}

// One decoded reply: a value, an error, or not implemented (empty reply).
struct Reply {
  bool not_implemented = false;
  std::optional<toolkit::EncodableValue> value;
  std::optional<toolkit::MethodError> error;

  // A success that carries null, which differs from a reply without a value.
  bool IsNull() const { return value && value->IsNull(); }
  bool IsBadArguments() const {
    return error && error->code == "Bad Arguments" && error->message == "Null constraints arguments received";
  }
};

inline std::ostream& operator<<(std::ostream& out, const Reply& reply) {
  // The order matters: an unimplemented reply has neither error nor value, and would otherwise
  // print as "value (none)".
  if (reply.not_implemented) return out << "not implemented";
  if (reply.error) return out << "error " << reply.error->code << " / " << reply.error->message.value_or("(null)");
  return out << "value " << (reply.value ? toolkit::ToDebugString(*reply.value) : "(none)");
}

class PluginHarness {
 public:
  PluginHarness() { ZevoPlayerPluginRegisterWithRegistrar(registrar_->ref()); }
  ~PluginHarness() {
    // The plug-in goes first, while the hub, textures and event map still exist; the drain then
    // runs what its destruction left queued.
    registrar_.reset();
    runner.RunPending();
  }

  Reply Call(const std::string& channel, const std::string& method,
             const toolkit::EncodableValue& arguments = toolkit::EncodableValue()) {
    // Stays unset until the reply callback runs, which tells a missing answer from an empty one.
    std::optional<std::vector<uint8_t>> bytes;
    hub.application().Send(channel,
                           toolkit::StandardMethodCodec::EncodeMethodCall(toolkit::MethodCall(method, arguments)),
                           [&bytes](std::vector<uint8_t> reply) { bytes = std::move(reply); });
    // The answer is expected by the end of this drain, because bytes is read right after it.
    runner.RunPending();
    Reply reply;
    EXPECT_TRUE(bytes) << method << " never answered";
    // A missing answer has already failed the test above; an empty one is the normal sign of an
    // unimplemented method and adds no failure.
    if (!bytes || bytes->empty()) {
      reply.not_implemented = true;
      return reply;
    }
    auto envelope = toolkit::StandardMethodCodec::DecodeEnvelope(*bytes);
    EXPECT_TRUE(envelope) << method << ": undecodable reply";
    // If decoding failed, neither line applies and the Reply keeps all its defaults.
    if (envelope && envelope->IsSuccess()) reply.value = envelope->value();
    if (envelope && !envelope->IsSuccess()) reply.error = envelope->error();
    return reply;
  }

  // Subscribes the application to an event channel; its events collect in Events.
  void Listen(const std::string& channel) {
    // Installed before "listen" is sent, so an event sent in response to the subscription is not
    // lost.
    hub.application().SetMessageHandler(channel,
                                        [this, channel](std::vector<uint8_t> message, toolkit::BinaryReply reply) {
                                          auto envelope = toolkit::StandardMethodCodec::DecodeEnvelope(message);
                                          // Error envelopes and undecodable messages are skipped
                                          // without a failure, so they do not appear in
                                          // TakeEvents.
                                          if (envelope && envelope->IsSuccess())
                                            events_[channel].push_back(envelope->value());
                                          // Answers with an empty reply even when the message was
                                          // not stored.
                                          reply({});
                                        });
    const Reply answer = Call(channel, "listen");
    EXPECT_TRUE(answer.IsNull()) << answer;
  }
  void Cancel(const std::string& channel) { Call(channel, "cancel"); }

  std::vector<toolkit::EncodableValue> TakeEvents(const std::string& channel) {
    runner.RunPending();
    // Leaves an empty list behind, so an event is returned once. An unknown channel gives an empty
    // list.
    return std::exchange(events_[channel], {});
  }

  // Declared first because the hub, the textures and the registrar are built with it; members are
  // destroyed in reverse order, so it also outlives them.
  toolkit::QueuedTaskRunner runner;
  toolkit::MessengerHub hub{runner};
  toolkit::TextureStore textures{runner};

 private:
  std::unique_ptr<toolkit::PluginRegistrar> registrar_ =
      std::make_unique<toolkit::PluginRegistrar>(hub.native(), textures, runner);
  std::map<std::string, std::vector<toolkit::EncodableValue>> events_;
};

// The reply's value of type T; a test failure and T{} for anything else.
template <typename T>
T ValueOf(const Reply& reply) {
  // GetIf matches the exact type asked for, so the caller must name the type the plug-in replies
  // with.
  const T* held = reply.value ? reply.value->GetIf<T>() : nullptr;
  EXPECT_NE(held, nullptr) << reply;
  return held ? *held : T{};
}

inline toolkit::EncodableValue Event(const char* name, toolkit::EncodableMap payload = {}) {
  // Overwrites an "event" entry in the payload, so the name argument wins.
  payload[toolkit::EncodableValue("event")] = toolkit::EncodableValue(name);
  return toolkit::EncodableValue(std::move(payload));
}

}  // namespace zevo_player_plugin_test
