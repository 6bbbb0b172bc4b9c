// The interactive plug-in in the shared plug-in harness, over the real-time
// library's simulation on a manual clock with immediate answers: a test calls
// the channel, steps the library, and reads the library's call log and the
// "onListener" events that reached the application.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "plugin_testing/plugin_harness.h"
#include "toolkit/encodable_value.h"
#include "vantro_interactive_plugin/vantro_interactive_plugin_registration.h"
#include "zevo_interact/simulation.h"

namespace zevo_interact_plugin_test {

inline constexpr const char* kChannel = "com.zevocast.interactive";

namespace sim = ZEVO::INTERACT::Simulation;
using plugin_testing::Reply;
using plugin_testing::ValueOf;
using toolkit::EncodableList;
using toolkit::EncodableMap;
using toolkit::EncodableValue;
using LibraryCalls = std::vector<sim::LibraryCall>;

// One "onListener" event: its type and, when it has them, its parameters.
struct ListenerEvent {
  int32_t type = -1;
  std::optional<EncodableValue> params;

  bool operator==(const ListenerEvent& other) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const ListenerEvent& event) {
  out << "{type " << event.type;
  if (event.params) out << ", params " << *event.params;
  return out << "}";
}

// The member `key` of a map value as a T; a test failure and T{} when there is none.
template <typename T>
T MemberOf(const EncodableValue& value, const char* key) {
  const auto* map = value.GetIf<EncodableMap>();
  if (map == nullptr) {
    ADD_FAILURE() << value << " is not a map";
    return T{};
  }
  const auto it = map->find(EncodableValue(key));
  const T* member = it == map->end() ? nullptr : it->second.template GetIf<T>();
  if (member == nullptr) {
    ADD_FAILURE() << value << " has no " << key << " of the expected kind";
    return T{};
  }
  return *member;
}

class InteractiveTest : public ::testing::Test {
 protected:
  InteractiveTest() {
    // No test reaches the desktop's real screen saver.
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    sim::Reset();
    sim::UseManualClock(true);
    sim::SetReplyDelay(std::chrono::milliseconds(0));
    sim::SetStatisticsInterval(std::chrono::milliseconds(0));
    plugin = std::make_unique<plugin_testing::PluginHarness>(VantroInteractivePluginRegisterWithRegistrar);
    plugin->AcceptCalls(kChannel);
  }
  ~InteractiveTest() override {
    plugin.reset();
    sim::Reset();
  }

  Reply Call(const std::string& method, const EncodableValue& arguments = EncodableValue()) {
    return plugin->Call(kChannel, method, arguments);
  }

  // Lets the library deliver what is due within `step`, then the platform
  // thread send what it was handed; the events that reached the application.
  std::vector<ListenerEvent> Events(std::chrono::milliseconds step = std::chrono::milliseconds(0)) {
    sim::Advance(step);
    std::vector<ListenerEvent> events;
    for (const toolkit::MethodCall& call : plugin->TakeCalls(kChannel)) {
      EXPECT_EQ(call.method_name(), "onListener");
      const auto* message = call.arguments().GetIf<EncodableMap>();
      EXPECT_NE(message, nullptr) << call.arguments();
      if (message == nullptr) continue;
      ListenerEvent event;
      if (const auto type = message->find(EncodableValue("type")); type != message->end()) {
        const auto* number = type->second.GetIf<int32_t>();
        EXPECT_NE(number, nullptr) << "type must be a 32-bit integer";
        event.type = number ? *number : -1;
      }
      if (const auto params = message->find(EncodableValue("params")); params != message->end()) {
        event.params = params->second;
      }
      EXPECT_LE(message->size(), 2u) << *message;
      events.push_back(std::move(event));
    }
    return events;
  }

  // Service information, engine loaded, video on, channel joined, for user "u1" in room "r1".
  void JoinRoom() {
    Call("setPublicServiceInfo",
         EncodableMap{{"serviceName", "svc"}, {"appKey", "key"}, {"userSign", "sign"}, {"channelId", "ch"}});
    Call("loadEngineData", EncodableMap{{"roomId", "r1"}, {"userId", "u1"}, {"optionInfoDict", EncodableMap{}}});
    Call("enableVideo");
    Call("joinChannel");
    Events();
    sim::TakeCallLog();
  }

  std::unique_ptr<plugin_testing::PluginHarness> plugin;
};

}  // namespace zevo_interact_plugin_test
