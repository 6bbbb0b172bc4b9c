// The screens' view of the room system singleton: every call goes straight to it.
#include "classroom_ui/room/room_system_api.h"

namespace kelvo::classroom_ui {

namespace {

using namespace classroom;

// Keeps no state of its own. Lists, observables and device choices handed out here belong to the
// singleton, so two screens using the adapter see the same changes.
class RoomSystemAdapter final : public RoomSystemApi {
public:
  // The listener is passed on as a raw pointer, so whoever adds itself must also remove itself
  // before it is destroyed, as Room does in its destructor.
  void addListener(RoomSystemListener* listener) override { room().addListener(listener); }
  void removeListener(RoomSystemListener* listener) override { room().removeListener(listener); }
  void joinRoom() override { room().joinRoom(); }
  void joinChannel() override { room().joinChannel(); }
  void leaveRoom() override { room().leaveRoom(); }
  void updateMergeStreamTask() override { room().updateMergeStreamTask(); }

  void startPreview() override { room().startPreview(); }
  void stopPreview() override { room().stopPreview(); }
  void addLocalCameraStream() override { room().addLocalCameraStream(); }
  void switchCamera() override { room().switchCamera(); }
  // The future of the singleton is handed back unchanged, so a caller can wait for the mute or, as
  // Room does, ignore it.
  QFuture<void> muteLocalAudioStream(bool mute) override { return room().muteLocalAudioStream(mute); }
  QFuture<void> muteLocalVideoStream(bool mute) override { return room().muteLocalVideoStream(mute); }
  void addRemoteStream(const StreamPtr& stream) override { room().addRemoteStream(stream); }

  // An empty optional is passed on as it is; the choice of what to share is then left to the room
  // system.
  void startScreenSharing(const std::optional<ShareItemModel>& item) override { room().startScreenSharing(item); }
  void replaceScreenSharing(const ShareItemModel& item) override { room().replaceScreenSharing(item); }
  void stopScreenSharing() override { room().stopScreenSharing(); }
  void getScreenList() override { room().getScreenList(); }
  void getWindowList() override { room().getWindowList(); }
  void clearScreenList() override { room().clearScreenList(); }
  void clearWindowList() override { room().clearWindowList(); }
  void setEnterFullScreen(bool fullScreen) override { room().setEnterFullScreen(fullScreen); }

  QFuture<std::vector<DeviceInfoModel>> getVideoDeviceList() override { return room().getVideoDeviceList(); }
  QFuture<std::vector<DeviceInfoModel>> getAudioDeviceList(AudioDeviceType type) override {
    return room().getAudioDeviceList(type);
  }
  void setVideoDevice(const QString& deviceId) override { room().setVideoDevice(deviceId); }
  void setAudioDevice(AudioDeviceType type, const QString& deviceId) override { room().setAudioDevice(type, deviceId); }
  // The singleton's future carries a toolkit value that the screens have no use for. The empty
  // continuation drops it and yields QFuture<void>; a failure still passes through to the caller,
  // because the continuation runs only on success.
  QFuture<void> setEnableSpeakerphone(bool enable) override {
    return room().setEnableSpeakerphone(enable).then([](const toolkit::EncodableValue&) {});
  }
  // The listener arrives by value, so it can be moved on without a second copy.
  void setDeviceListener(DeviceListener listener) override { room().setDeviceListener(std::move(listener)); }
  // Hands out the singleton's own field. Assigning through the reference changes the stored choice
  // only; switching the device takes a separate call to setVideoDevice. The two audio fields below
  // work the same way with setAudioDevice.
  QString& selectedVideoDeviceId() override { return room().selectedVideoDeviceId; }
  QString& selectedInputAudioDeviceId() override { return room().selectedInputAudioDeviceId; }
  QString& selectedOutputAudioDeviceId() override { return room().selectedOutputAudioDeviceId; }

  void stopUserMic(const QString& userId) override { room().stopUserMic(userId); }
  void stopUserCamera(const QString& userId) override { room().stopUserCamera(userId); }
  void stopUserShare(const QString& userId) override { room().stopUserShare(userId); }
  void kickoutUser(const QString& userId) override { room().kickoutUser(userId); }
  void muteAllRoomAudio(bool mute) override { room().muteAllRoomAudio(mute); }

  void startLiveVideo() override { room().startLiveVideo(); }
  void stopLiveVideo() override { room().stopLiveVideo(); }

  // Gives a reference to the live optional, not a snapshot: it can be empty, and callers test it
  // before reading the room.
  const std::optional<RoomModel>& roomModel() const override { return room().roomModel(); }
  bool didLoadRtcEngine() const override { return room().didLoadRtcEngine(); }
  bool isReconnecting() const override { return room().isReconnecting(); }
  bool isMuteLocalAudioStream() const override { return room().isMuteLocalAudioStream(); }
  bool isMuteLocalVideoStream() const override { return room().isMuteLocalVideoStream(); }
  bool isEnterFullScreen() const override { return room().isEnterFullScreen(); }
  // The singleton returns something to dereference here, unlike shareStream below, so it must hold
  // a local camera stream object whenever this is called. The stream inside that object may still
  // be null, which Room checks.
  ObservableStream& localCameraStream() override { return *room().localCameraStream(); }
  ObservableStream& shareStream() override { return room().shareStream(); }
  Observable<bool>& isScreenSharing() override { return room().isScreenSharing(); }
  Observable<std::optional<AudioRoutingEnum>>& currentAudioRouting() override { return room().currentAudioRouting(); }
  // This is the live list. A caller that adds streams while walking it should walk a copy, as
  // Room::onJoinChannel does.
  NotifierList<StreamRef>& cameraStreams() override { return room().cameraStreams(); }
  NotifierList<RoomUserRef>& remoteUsers() override { return room().remoteUsers(); }
  Observable<std::vector<DeviceInfoModel>>& videoDeviceList() override { return room().videoDeviceList(); }
  Observable<std::vector<DeviceInfoModel>>& audioInputDeviceList() override { return room().audioInputDeviceList(); }
  Observable<std::vector<DeviceInfoModel>>& audioOutputDeviceList() override { return room().audioOutputDeviceList(); }

private:
  // Looks the singleton up on each call, so creating the adapter does not touch the room system.
  // Being static, it also serves the const methods and still gives a mutable object.
  static RoomSystem& room() { return RoomSystem::instance(); }
};

}  // namespace

// The adapter is created on the first call and lives until the program ends, so screens may keep
// the reference. It is also the default argument of Room's constructor.
RoomSystemApi& roomSystemApi() {
  static RoomSystemAdapter adapter;
  return adapter;
}

}  // namespace kelvo::classroom_ui
