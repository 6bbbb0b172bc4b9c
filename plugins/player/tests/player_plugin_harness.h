// The player plug-in in the shared plug-in harness, with its channel names and
// the shape of its event maps.
#pragma once

#include <string>

#include "plugin_testing/plugin_harness.h"
#include "zevoplayer_plugin/zevo_player_plugin_registration.h"

namespace zevo_player_plugin_test {

// Binds the shared harness to the player plug-in and builds the channel names and event values
// that tests compare against. A test calls through the fixed channels, listens on a channel made
// from a texture or task id, and matches what arrives with Event.
inline constexpr const char* kSdkChannel = "com.norvane.hearthnet/zevoplayer/sdk";
inline constexpr const char* kPlayerChannel = "com.norvane.hearthnet/zevoplayer/player";
inline constexpr const char* kDownloadChannel = "com.norvane.hearthnet/zevoplayer/download";

// The id is appended in decimal, so texture 7 listens on a name ending in "player/events#7".
inline std::string PlayerEvents(int64_t texture_id) {
  return "com.norvane.hearthnet/zevoplayer/player/events#" + std::to_string(texture_id);
}
inline std::string TaskEvents(int64_t task_id) {
  return "com.norvane.hearthnet/zevoplayer/download/events#" + std::to_string(task_id);
}

using plugin_testing::Reply;
using plugin_testing::ValueOf;

class PluginHarness : public plugin_testing::PluginHarness {
 public:
  PluginHarness() : plugin_testing::PluginHarness(ZevoPlayerPluginRegisterWithRegistrar) {}
};

inline toolkit::EncodableValue Event(const char* name, toolkit::EncodableMap payload = {}) {
  // The name is written last and replaces an "event" entry already in the payload.
  payload[toolkit::EncodableValue("event")] = toolkit::EncodableValue(name);
  return toolkit::EncodableValue(std::move(payload));
}

}  // namespace zevo_player_plugin_test
