// The one object that runs a live classroom: joins the room over the signalling
// client, loads the engine through the engine driver, keeps the observable
// lists and flags that the classroom screens read, rejoins after a lost
// connection and tears everything down when the teacher leaves.
#pragma once

#include "classroom/models/device_info_model.h"
#include "classroom/models/hardware_device_model.h"
#include "classroom/models/notifier_list.h"
#include "classroom/models/observable.h"
#include "classroom/models/room_enums.h"
#include "classroom/models/room_model.h"
#include "classroom/models/room_user_model.h"
#include "classroom/models/share_item_model.h"
#include "classroom/models/stream_model.h"
#include "classroom/room/room_system_listener.h"
#include "classroom/rtc/rtc_system.h"
#include "classroom/signalling/socket_system.h"
#include "core/models/user_models.h"
#include "core/services/connectivity_monitor.h"
#include "core/services/timer.h"

#include <QFuture>
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

namespace kelvo::classroom {

// audioDeviceListRefresh and videoDeviceListRefresh carry the device event,
// audioDeviceInputChange the new default microphone.
using DeviceEventPayload = std::variant<HardwareDeviceModel, DeviceInfoModel>;
using DeviceListener = std::function<void(DeviceListenerType type, const DeviceEventPayload& payload)>;

class RoomSystem : public QObject {
public:
  static RoomSystem& instance();
  // The device id that stands for the system's default device.
  static inline const QString audioDeviceDefaultId = QStringLiteral("-100");
  // The most remote users a room holds, far above any class; the signalling
  // may not grow the room beyond it.
  static constexpr std::size_t maxRemoteUsers = 1000;

  // --- Life cycle --------------------------------------------------------
  // Keeps the room for the coming join, resets the flags and the stream list,
  // watches the connectivity (one subscription for the process), prepares the
  // engine side and loads the signed-in user.
  void prepare(RoomModel room);
  // A listener already added is not added twice; removed ones are not told again.
  void addListener(RoomSystemListener* listener);
  void removeListener(RoomSystemListener* listener);
  // Arms the 30 s join timer (not while rejoining), opens the signalling
  // client and sends the join; onJoinRoom follows once the engine has loaded.
  void joinRoom();
  // After onJoinRoom: joins the real-time channel; onJoinChannel follows.
  void joinChannel();
  // Tears the room down and stops every timer; the room model stays.
  void leaveRoom();
  // Sends a new merge task while the class is live.
  void updateMergeStreamTask(bool isLeaving = false);

  // --- Own camera, preview and mutes --------------------------------------
  void addLocalCameraStream();
  void removeLocalCameraStream();
  void startPreview();
  void stopPreview();
  void switchCamera();
  // Needs the loaded engine; the stream type changes once the engine answered.
  QFuture<void> muteLocalAudioStream(bool mute);
  // Also before the engine has loaded (remembered for it).
  QFuture<void> muteLocalVideoStream(bool mute);

  // --- Remote streams ------------------------------------------------------
  void addRemoteStream(const StreamPtr& stream);
  void removeRemoteStream(const StreamPtr& stream);

  // --- Screen sharing (desktop) --------------------------------------------
  // Refused without a screen or window, and while a share runs.
  void startScreenSharing(const std::optional<ShareItemModel>& item);
  void replaceScreenSharing(const ShareItemModel& item);
  void stopScreenSharing();
  void getScreenList();
  void getWindowList();
  void clearScreenList();
  void clearWindowList();
  // The share fills the live canvas.
  void setEnterFullScreen(bool fullScreen);

  // --- Devices ---------------------------------------------------------------
  QFuture<std::vector<DeviceInfoModel>> getVideoDeviceList();
  QFuture<std::vector<DeviceInfoModel>> getAudioDeviceList(AudioDeviceType type);
  void setVideoDevice(const QString& deviceId);
  void setAudioDevice(AudioDeviceType type, const QString& deviceId);
  QFuture<toolkit::EncodableValue> setEnableSpeakerphone(bool enable);
  // The one receiver of device events (the desktop bottom bar).
  void setDeviceListener(DeviceListener listener) { _deviceListener = std::move(listener); }
  QString selectedVideoDeviceId;
  QString selectedInputAudioDeviceId;
  QString selectedOutputAudioDeviceId;

  // --- Host commands sent ----------------------------------------------------
  void stopUserMic(const QString& userId);
  void stopUserCamera(const QString& userId);
  void stopUserShare(const QString& userId);
  void kickoutUser(const QString& userId);
  void muteAllRoomAudio(bool mute);

  // --- Live broadcast --------------------------------------------------------
  // Needs the signalling client; reports the push status every 5 s.
  void startLiveVideo();
  void stopLiveVideo();

  // --- What the screens read -------------------------------------------------
  const std::optional<RoomModel>& roomModel() const { return _roomModel; }
  bool didLoadRtcEngine() const { return _didLoadRtcEngine; }
  bool isReconnecting() const { return _isReconnecting; }
  bool isAddLocalCameraStream() const { return _isAddLocalCameraStream; }
  bool isMuteLocalVideoStream() const { return _isMuteLocalVideoStream; }
  bool isMuteLocalAudioStream() const { return _isMuteLocalAudioStream; }
  bool isEnterFullScreen() const { return _isEnterFullScreen; }
  // The own camera stream; the same observable is position 0 of cameraStreams while published.
  const StreamRef& localCameraStream() const { return _localCameraStream; }
  // The running share, own or another user's.
  ObservableStream& shareStream() { return _shareStream; }
  // The own share runs.
  Observable<bool>& isScreenSharing() { return _isScreenSharing; }
  Observable<std::optional<AudioRoutingEnum>>& currentAudioRouting() { return _currentAudioRouting; }
  // Own camera first; remote entries are the observables of their users' streams.
  NotifierList<StreamRef>& cameraStreams() { return _cameraStreams; }
  NotifierList<RoomUserRef>& remoteUsers() { return _remoteUsers; }
  Observable<std::vector<DeviceInfoModel>>& videoDeviceList() { return _videoDeviceList; }
  Observable<std::vector<DeviceInfoModel>>& audioInputDeviceList() { return _audioInputDeviceList; }
  Observable<std::vector<DeviceInfoModel>>& audioOutputDeviceList() { return _audioOutputDeviceList; }

  // Timers of this room still running (tests and the soak check that leaving stops all).
  int runningTimerCount() const;
  std::size_t listenerCount() const { return _listeners.size(); }

private:
  RoomSystem();

  // Life cycle and reconnection (room_system.cpp).
  void emitEvent(RoomSystemListenerType type, const RoomEventPayload& payload = {});
  void watchConnectivity();
  void networkChanged(Connection connection);
  void socketListener(SocketListenerType type, const SocketEventPayload& payload);
  void rtcListener(RtcListenerType type, const RtcEventPayload& payload);
  void socketOnError();
  void failJoin(const QString& reason);
  void socketOnJoinRoom(const std::vector<RoomUserPtr>& users);
  void rtcOnDidLoadEngine();
  void rtcOnDidJoinChannel();
  void rtcOnDidLeaveChannel();
  void restoreAfterReconnect();
  void setDefaultAudioRoute();
  void reconnect();
  void beginReconnect();
  void giveUpReconnect();
  void leaveAndClear();
  void dropSocketSystem();

  // Streams, users, devices and host commands (room_system_streams.cpp).
  void makeLocalCameraStream();
  void setupLocalVideo();
  void setupLocalVideoProfile();
  void updateUserStreamContext();
  void sendUserStreamContext(bool withShare);
  void placeCameraStream(const StreamRef& stream);
  // Why the user may not join the remote users, or nothing when it may.
  std::optional<QString> remoteUserRefusal(const QString& userId) const;
  void onUserContext(const RoomUserPtr& user);
  void onKnownUserContext(RoomUserModel& known, const RoomUserModel& update);
  void onUserLeave(const QString& userId);
  void bindToStream(const QString& uid, const QString& streamName, bool matchUserOnly,
                    const std::function<void(StreamModel&)>& change);
  void onTexture(const TextureModel& texture, bool extraStream);
  void onStats(StatsModel stats, bool local);
  void onRelay(const RelayModel& relay);
  void onExtraStreamEvent(const ExtraStreamEventModel& event);
  void onAudioDeviceStateChanged(const HardwareDeviceModel& device);
  void onAudioDefaultDeviceChanged(const HardwareDeviceModel& device);
  void onVideoDeviceStateChanged(const HardwareDeviceModel& device);
  void tellDeviceListener(DeviceListenerType type, const DeviceEventPayload& payload);
  void onHostCommand(SocketListenerType command);
  bool isOwnShare(const StreamPtr& stream) const;
  RoomUserRef findUser(const QString& userId) const;

  // Live broadcast (room_system_live.cpp).
  MergeTaskInput mergeTaskInput() const;
  void startPushStatusTimer();
  void cancelPushStatusTimer();
  void upFlowStatus(qint64 endOfStream);

  std::vector<RoomSystemListener*> _listeners;
  std::optional<RoomModel> _roomModel;
  SocketSystem* _socketSystem = nullptr;
  RtcSystem& _rtcSystem = RtcSystem::instance();
  bool _didLoadRtcEngine = false;
  std::unique_ptr<Timer> _joinTimer;
  bool _joinFailureReported = false;
  bool _isReconnecting = false;
  // The start of the running reconnection's window: the first loss.
  double _reconnectStartTime = 0;
  // Attempts in the window so far; the pause before the next grows with them.
  int _reconnectAttempts = 0;
  bool _reconnectFailureReported = false;
  std::unique_ptr<Timer> _reconnectTimeoutTimer;
  std::unique_ptr<Timer> _reconnectRetryTimer;
  std::unique_ptr<Timer> _leaveChannelTimer;
  // Runs while a rejoined connection has not yet stood for long; a loss
  // meanwhile continues the reconnection's window.
  std::unique_ptr<Timer> _reconnectSettleTimer;
  std::unique_ptr<Timer> _unmuteTimer;
  QPointer<ConnectivityMonitor> _connectivity;
  QMetaObject::Connection _connectivitySubscription;
  std::optional<Connection> _connectivityResult;
  Observable<std::vector<DeviceInfoModel>> _videoDeviceList;
  Observable<std::vector<DeviceInfoModel>> _audioInputDeviceList;
  Observable<std::vector<DeviceInfoModel>> _audioOutputDeviceList;
  DeviceListener _deviceListener;
  std::optional<UserInfo> _userInfo;
  std::unique_ptr<Timer> _pushStatusTimer;
  StreamRef _localCameraStream = std::make_shared<ObservableStream>();
  Observable<std::optional<AudioRoutingEnum>> _currentAudioRouting;
  bool _isPreviewing = false;
  bool _isBroadcaster = false;
  bool _isAddLocalCameraStream = false;
  bool _isMuteLocalVideoStream = false;
  bool _isMuteLocalAudioStream = false;
  bool _isSpeakerphoneEnabled = false;
  bool _isEnterFullScreen = false;
  NotifierList<StreamRef> _cameraStreams;
  NotifierList<RoomUserRef> _remoteUsers;
  ObservableStream _shareStream;
  Observable<bool> _isScreenSharing{false};
  std::optional<ShareItemModel> _shareItem;
};

}  // namespace kelvo::classroom
