// The room system as the classroom screens use it: the operations they call
// and the observable state they follow. The application's screens run on the
// room system singleton (`roomSystemApi()`); tests give them a fake that
// records the calls.
#pragma once

#include "classroom/models/device_info_model.h"
#include "classroom/models/notifier_list.h"
#include "classroom/models/observable.h"
#include "classroom/models/room_enums.h"
#include "classroom/models/room_model.h"
#include "classroom/models/room_user_model.h"
#include "classroom/models/share_item_model.h"
#include "classroom/models/stream_model.h"
#include "classroom/room/room_system.h"
#include "classroom/room/room_system_listener.h"

#include <QFuture>
#include <optional>
#include <vector>

namespace kelvo::classroom_ui {

// Requests and their results are mostly separate: many operations return nothing, and the outcome
// comes back as a listener event or through an observable. A screen should therefore add its
// listener before it makes a request.
class RoomSystemApi {
public:
  // Lets an implementation be deleted through this interface.
  virtual ~RoomSystemApi() = default;

  // Life cycle.
  virtual void addListener(classroom::RoomSystemListener* listener) = 0;
  // Must be called before the listener is destroyed, since only its plain pointer was handed over.
  virtual void removeListener(classroom::RoomSystemListener* listener) = 0;
  // Success is reported by onJoinRoom, which Room answers with joinChannel.
  virtual void joinRoom() = 0;
  // The second step of joining; after onJoinChannel the page adds the local and remote streams.
  virtual void joinChannel() = 0;
  // Room stops a running broadcast before this call when the window closes.
  virtual void leaveRoom() = 0;
  virtual void updateMergeStreamTask() = 0;

  // Own camera, preview and mutes.
  virtual void startPreview() = 0;
  virtual void stopPreview() = 0;
  virtual void addLocalCameraStream() = 0;
  virtual void switchCamera() = 0;
  // True silences the microphone, false opens it, so push-to-talk passes the opposite of its open
  // flag.
  virtual QFuture<void> muteLocalAudioStream(bool mute) = 0;
  virtual QFuture<void> muteLocalVideoStream(bool mute) = 0;
  virtual void addRemoteStream(const classroom::StreamPtr& stream) = 0;

  // Screen sharing.
  virtual void startScreenSharing(const std::optional<classroom::ShareItemModel>& item) = 0;
  // For a share that is already running; the share dialog picks between this and
  // startScreenSharing by isScreenSharing.
  virtual void replaceScreenSharing(const classroom::ShareItemModel& item) = 0;
  virtual void stopScreenSharing() = 0;
  // The list arrives later as an onGetScreenList event. Window lists come the same way with
  // onGetWindowList, and single windows are updated by onGetWindowBuffer.
  virtual void getScreenList() = 0;
  virtual void getWindowList() = 0;
  // Called with clearWindowList when the share dialog is released.
  virtual void clearScreenList() = 0;
  virtual void clearWindowList() = 0;
  virtual void setEnterFullScreen(bool fullScreen) = 0;

  // Devices; the screens write the three choices.
  virtual QFuture<std::vector<classroom::DeviceInfoModel>> getVideoDeviceList() = 0;
  virtual QFuture<std::vector<classroom::DeviceInfoModel>> getAudioDeviceList(classroom::AudioDeviceType type) = 0;
  virtual void setVideoDevice(const QString& deviceId) = 0;
  virtual void setAudioDevice(classroom::AudioDeviceType type, const QString& deviceId) = 0;
  virtual QFuture<void> setEnableSpeakerphone(bool enable) = 0;
  virtual void setDeviceListener(classroom::DeviceListener listener) = 0;
  // A mutable reference to the stored choice: writing it does not go through setVideoDevice.
  virtual QString& selectedVideoDeviceId() = 0;
  virtual QString& selectedInputAudioDeviceId() = 0;
  virtual QString& selectedOutputAudioDeviceId() = 0;

  // Host commands.
  virtual void stopUserMic(const QString& userId) = 0;
  virtual void stopUserCamera(const QString& userId) = 0;
  virtual void stopUserShare(const QString& userId) = 0;
  virtual void kickoutUser(const QString& userId) = 0;
  virtual void muteAllRoomAudio(bool mute) = 0;

  // Live broadcast.
  virtual void startLiveVideo() = 0;
  virtual void stopLiveVideo() = 0;

  // What the screens read and follow.
  virtual const std::optional<classroom::RoomModel>& roomModel() const = 0;
  // Room uses this to tell a failed join from a later error.
  virtual bool didLoadRtcEngine() const = 0;
  virtual bool isReconnecting() const = 0;
  virtual bool isMuteLocalAudioStream() const = 0;
  virtual bool isMuteLocalVideoStream() const = 0;
  virtual bool isEnterFullScreen() const = 0;
  // The observable itself is there even without a stream; its value may be null.
  virtual classroom::ObservableStream& localCameraStream() = 0;
  virtual classroom::ObservableStream& shareStream() = 0;
  virtual classroom::Observable<bool>& isScreenSharing() = 0;
  virtual classroom::Observable<std::optional<classroom::AudioRoutingEnum>>& currentAudioRouting() = 0;
  // Setting up a stream may change this list, so copy it before adding streams in a loop.
  virtual classroom::NotifierList<classroom::StreamRef>& cameraStreams() = 0;
  virtual classroom::NotifierList<classroom::RoomUserRef>& remoteUsers() = 0;
  virtual classroom::Observable<std::vector<classroom::DeviceInfoModel>>& videoDeviceList() = 0;
  virtual classroom::Observable<std::vector<classroom::DeviceInfoModel>>& audioInputDeviceList() = 0;
  virtual classroom::Observable<std::vector<classroom::DeviceInfoModel>>& audioOutputDeviceList() = 0;
};

// The screens' view of the room system singleton.
RoomSystemApi& roomSystemApi();

}  // namespace kelvo::classroom_ui
