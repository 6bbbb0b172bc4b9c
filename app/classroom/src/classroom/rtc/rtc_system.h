// The real-time engine driver: turns the room state machine's intentions into
// calls of the interactive channel, and the channel's engine events into typed
// room events for its one listener.
#pragma once

#include "classroom/interactive/interactive_event_listener.h"
#include "classroom/interactive/vantro_interactive_plugin.h"
#include "classroom/models/device_info_model.h"
#include "classroom/models/extra_stream_event_model.h"
#include "classroom/models/hardware_device_model.h"
#include "classroom/models/relay_model.h"
#include "classroom/models/room_enums.h"
#include "classroom/models/room_model.h"
#include "classroom/models/share_item_model.h"
#include "classroom/models/stats_model.h"
#include "classroom/models/stream_model.h"
#include "classroom/models/texture_model.h"
#include "classroom/rtc/engine_options.h"

#include <QFuture>
#include <QString>
#include <functional>
#include <optional>
#include <variant>
#include <vector>

namespace kelvo::classroom {

// What an engine event carries to the room state machine: the channel's value
// as received (load, join, leave, error, interruption), the broadcaster flag of
// a role change, or the model made from the payload.
using RtcEventPayload =
    std::variant<std::monostate, toolkit::EncodableValue, bool, TextureModel, StatsModel, RelayModel,
                 std::vector<ShareItemModel>, ShareItemModel, ExtraStreamEventModel, AudioRoutingEnum,
                 HardwareDeviceModel>;

class RtcSystem : private InteractiveEventListener {
public:
  using Listener = std::function<void(RtcListenerType type, const RtcEventPayload& payload)>;

  static RtcSystem& instance();
  // The one receiver of the engine's events (the room system).
  void setListener(Listener listener) { _listener = std::move(listener); }

  // Listens to the interactive channel (again: no effect).
  void prepare();
  // Registers the service with the user signature and loads the engine; nothing awaited.
  void loadEngine(const RoomModel& room);
  void joinChannel();
  void leaveChannel();
  // Releases the engine; the next room applies its first camera profile again.
  void destroy();
  // Stops listening to the interactive channel.
  void leaveRoom();

  void setupLocalVideo(const QString& userId, const QString& cameraStreamName);
  // Sends the profile's encoder settings unless it is the profile applied last.
  void setupLocalVideoProfile(VideoProfileEnum profile);
  // Enables the local video and starts the preview unless already previewing.
  void startPreview();
  void stopPreview();
  VantroInteractivePlugin::Reply muteLocalAudioStream(bool mute);
  VantroInteractivePlugin::Reply muteLocalVideoStream(bool mute);
  void setClientRoleBroadcaster();
  void setClientRoleAudience();
  void addRemoteStream(const StreamModel& stream);
  // Without a stream both texts go as null.
  void removeRemoteStream(const StreamModel* stream);
  void removeLocalVideo(const QString& userId, const QString& streamName);
  // Without a share item nothing is sent and the answer is false.
  bool startScreenSharing(const StreamModel& stream, const std::optional<ShareItemModel>& item);
  bool resetScreenSharingSource(const StreamModel& stream, const std::optional<ShareItemModel>& item);
  // Without a stream nothing is sent.
  void stopScreenSharing(const StreamModel* stream);
  // Fails when the answer is not a list of maps.
  QFuture<std::vector<DeviceInfoModel>> getVideoDeviceList();
  QFuture<std::vector<DeviceInfoModel>> getAudioDeviceList(AudioDeviceType deviceType);
  void setVideoDevice(const QString& deviceId);
  void setAudioDevice(AudioDeviceType deviceType, const QString& deviceId);
  VantroInteractivePlugin::Reply setEnableSpeakerphone(bool enable);
  void switchCamera();
  void getScreenList();
  void getWindowList();
  void clearScreenList();
  void clearWindowList();

private:
  RtcSystem() = default;
  void onInteractiveEvent(ListenerTypeEnum type, const toolkit::EncodableValue& params) override;
  void handleEvent(ListenerTypeEnum type, const toolkit::EncodableValue& params);
  void forward(ListenerTypeEnum type, const RtcEventPayload& payload);
  toolkit::EncodableMap captureOptions(const ShareItemModel& item, bool sizeIncluded) const;

  VantroInteractivePlugin& _plugin = VantroInteractivePlugin::instance();
  Listener _listener;
  QString _roomId;
  QString _userId;
  bool _isPreviewing = false;
  std::optional<VideoProfileEnum> _videoProfile;
  std::optional<TestPushSessions> _pushSessions;
};

}  // namespace kelvo::classroom
