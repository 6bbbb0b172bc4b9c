// A scripted native side for the player, SDK and download channels: records
// every call (through RecordingNativeSide), holds replies back on request, and
// sends events on the per-player, per-session and per-task event channels.
#pragma once

#include "recording_native_side.h"
#include "toolkit/event_channel.h"
#include "toolkit/event_sink.h"

#include <map>
#include <memory>
#include <string>

namespace kelvo::testing {

class FakePlayerNative {
public:
  static constexpr const char* player = "com.norvane.hearthnet/zevoplayer/player";
  static constexpr const char* sdk = "com.norvane.hearthnet/zevoplayer/sdk";
  static constexpr const char* download = "com.norvane.hearthnet/zevoplayer/download";

  // Serves the three channels; createUrlPlayer answers `textureId`, getVolume 0.5.
  explicit FakePlayerNative(int64_t textureId = 7);

  RecordingNativeSide& side() { return _side; }
  // Makes the event channel `name` available; its listen and cancel are logged.
  void offerEvents(const std::string& name);
  void offerPlayerEvents(int64_t textureId);
  // Sends on `name` while the application listens; false when nobody does.
  bool send(const std::string& name, const toolkit::EncodableValue& event);
  bool sendPlayerEvent(int64_t textureId, const toolkit::EncodableMap& event);
  bool sendError(const std::string& name, const std::string& code);
  bool isListened(const std::string& name) const;
  // Where the listen of `name` fell among the recorded calls; -1 if never.
  int listenPosition(const std::string& name) const;
  int count(const std::string& channel, const std::string& method) const;
  std::vector<std::string> methodsOn(const std::string& channel) const;

  static std::string playerEvents(int64_t textureId);

private:
  struct Offer {
    std::unique_ptr<toolkit::EventChannel> channel;
    std::unique_ptr<toolkit::EventSink> sink;
    int listenPosition = -1;
  };
  RecordingNativeSide _side;
  std::map<std::string, std::unique_ptr<Offer>> _offers;
};

// The event map {"event": name, ...payload}.
toolkit::EncodableMap playerEvent(const std::string& name, toolkit::EncodableMap payload = {});

}  // namespace kelvo::testing
