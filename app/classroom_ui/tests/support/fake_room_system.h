// A room system for the screens' tests: it records every call the screens
// make, in order, holds its own observable state that the test sets, answers
// the futures at once (or holds them until released), and sends room and
// device events to the listeners.
#pragma once

#include "classroom_ui/room/room_system_api.h"

#include <QPromise>
#include <QStringList>
#include <memory>
#include <vector>

namespace kelvo::testing {

// Stands in for the room system behind the RoomSystemApi interface, so a screen under test runs
// against plain members instead of an engine. The commands written inline here append their name,
// with the argument in brackets if they have one, to `calls`, which the test compares with what it
// expects. In the other direction the test steers the screen through the public fields, the list
// helpers and the two emit functions. The observables are handed out by reference, so the screen
// and the test work on the same objects, and these live exactly as long as the fake.
class FakeRoomSystem : public classroom_ui::RoomSystemApi {
public:
  // A room of course "301" ("数学课") for user "1001" ("王老师").
  FakeRoomSystem();

  // The calls in order, e.g. "joinRoom", "muteLocalVideoStream(true)", "addRemoteStream(cam-2)".
  QStringList calls;
  // Compares whole entries, arguments included: after muteLocalVideoStream(true) is recorded as
  // "muteLocalVideoStream(true)", count("muteLocalVideoStream") is 0.
  int count(const QString& call) const { return static_cast<int>(calls.count(call)); }
  QStringList takeCalls();

  // Sends an event to every registered listener.
  void emitEvent(classroom::RoomSystemListenerType type, const classroom::RoomEventPayload& payload = {});
  void emitDeviceEvent(classroom::DeviceListenerType type, const classroom::DeviceEventPayload& payload);
  // Lets a test check that a screen has registered itself, and that the number falls back once the
  // screen is gone.
  std::size_t listenerCount() const { return _listeners.size(); }
  // There is one slot, overwritten by setDeviceListener(), so this speaks only of the listener
  // passed last.
  bool hasDeviceListener() const { return static_cast<bool>(_deviceListener); }

  // State that the screens read.
  bool engineLoaded = false;
  // A plain flag that isReconnecting() reads at the moment of the call. Changing it notifies
  // nobody, so a screen that has already read it also needs an event.
  bool reconnecting = false;
  bool fullScreen = false;
  // These three vectors are separate from the observables _videoDevices, _inputDevices and
  // _outputDevices. Assigning here does not by itself change what videoDeviceList() and its two
  // siblings hand out.
  std::vector<classroom::DeviceInfoModel> cameras;
  std::vector<classroom::DeviceInfoModel> microphones;
  std::vector<classroom::DeviceInfoModel> speakers;
  // Mutes change the own stream's type as the room system does once the engine answered.
  bool applyMutesToOwnStream = true;
  // Holds the mute futures until release() (the engine's answer is late).
  bool holdMuteAnswers = false;
  void releaseHeldAnswers();

  // Helpers that build the room's lists.
  classroom::StreamRef addCameraStream(const QString& userId, const QString& nickname, const QString& streamName,
                                       classroom::StreamType type = classroom::StreamType::audioAndVideo,
                                       classroom::ClientRole role = classroom::ClientRole::guest);
  // Without `streams` the user is in the room but has neither camera nor microphone stream.
  classroom::RoomUserRef addUser(const QString& userId, const QString& nickname,
                                 std::vector<classroom::StreamRef> streams = {});
  // The own camera stream, published at position 0.
  void publishOwnStream(classroom::StreamType type = classroom::StreamType::audioAndVideo);
  void setShare(const QString& userId, const QString& nickname, const QString& streamName);
  void setTexture(classroom::ObservableStream& stream, qint64 textureId, qint64 width, qint64 height);

  // --- RoomSystemApi ---
  void addListener(classroom::RoomSystemListener* listener) override;
  void removeListener(classroom::RoomSystemListener* listener) override;
  // The commands with an inline body only leave their entry: they change no state and send no
  // event. A test that needs the outcome of joining has to produce it with emitEvent() or the
  // helpers.
  void joinRoom() override { calls << QStringLiteral("joinRoom"); }
  void joinChannel() override { calls << QStringLiteral("joinChannel"); }
  void leaveRoom() override { calls << QStringLiteral("leaveRoom"); }
  void updateMergeStreamTask() override { calls << QStringLiteral("updateMergeStreamTask"); }
  void startPreview() override { calls << QStringLiteral("startPreview"); }
  void stopPreview() override { calls << QStringLiteral("stopPreview"); }
  void addLocalCameraStream() override { calls << QStringLiteral("addLocalCameraStream"); }
  void switchCamera() override { calls << QStringLiteral("switchCamera"); }
  QFuture<void> muteLocalAudioStream(bool mute) override;
  QFuture<void> muteLocalVideoStream(bool mute) override;
  void addRemoteStream(const classroom::StreamPtr& stream) override;
  void startScreenSharing(const std::optional<classroom::ShareItemModel>& item) override;
  void replaceScreenSharing(const classroom::ShareItemModel& item) override;
  // Leaves _isScreenSharing as it is; the test sets the new value through isScreenSharing() when
  // the screen should see the sharing end.
  void stopScreenSharing() override { calls << QStringLiteral("stopScreenSharing"); }
  void getScreenList() override { calls << QStringLiteral("getScreenList"); }
  void getWindowList() override { calls << QStringLiteral("getWindowList"); }
  void clearScreenList() override { calls << QStringLiteral("clearScreenList"); }
  void clearWindowList() override { calls << QStringLiteral("clearWindowList"); }
  void setEnterFullScreen(bool fullScreen) override;
  QFuture<std::vector<classroom::DeviceInfoModel>> getVideoDeviceList() override;
  QFuture<std::vector<classroom::DeviceInfoModel>> getAudioDeviceList(classroom::AudioDeviceType type) override;
  void setVideoDevice(const QString& deviceId) override;
  void setAudioDevice(classroom::AudioDeviceType type, const QString& deviceId) override;
  QFuture<void> setEnableSpeakerphone(bool enable) override;
  // Replaces the earlier listener and leaves no entry in `calls`, so a check of the exact call
  // sequence does not show it.
  void setDeviceListener(classroom::DeviceListener listener) override { _deviceListener = std::move(listener); }
  // The reference is writable: a caller can assign the selected id directly, without
  // setVideoDevice() and without an entry in `calls`. The same holds for the two audio ids below.
  QString& selectedVideoDeviceId() override { return _selectedVideo; }
  QString& selectedInputAudioDeviceId() override { return _selectedInput; }
  QString& selectedOutputAudioDeviceId() override { return _selectedOutput; }
  // The id becomes part of the entry, so stopUserMic("1002") is found as "stopUserMic(1002)".
  void stopUserMic(const QString& userId) override { calls << QStringLiteral("stopUserMic(%1)").arg(userId); }
  void stopUserCamera(const QString& userId) override { calls << QStringLiteral("stopUserCamera(%1)").arg(userId); }
  void stopUserShare(const QString& userId) override { calls << QStringLiteral("stopUserShare(%1)").arg(userId); }
  void kickoutUser(const QString& userId) override { calls << QStringLiteral("kickoutUser(%1)").arg(userId); }
  void muteAllRoomAudio(bool mute) override;
  void startLiveVideo() override;
  void stopLiveVideo() override;
  const std::optional<classroom::RoomModel>& roomModel() const override { return _roomModel; }
  bool didLoadRtcEngine() const override { return engineLoaded; }
  bool isReconnecting() const override { return reconnecting; }
  // The mute flags are private, unlike the public state above: a test can read them here but
  // cannot assign them.
  bool isMuteLocalAudioStream() const override { return _muteAudio; }
  bool isMuteLocalVideoStream() const override { return _muteVideo; }
  bool isEnterFullScreen() const override { return fullScreen; }
  // Hands out the object behind the shared pointer, so a change made through this reference is
  // seen by every holder of the same StreamRef, such as a list that contains it.
  classroom::ObservableStream& localCameraStream() override { return *_localCameraStream; }
  classroom::ObservableStream& shareStream() override { return _shareStream; }
  classroom::Observable<bool>& isScreenSharing() override { return _isScreenSharing; }
  classroom::Observable<std::optional<classroom::AudioRoutingEnum>>& currentAudioRouting() override {
    return _currentAudioRouting;
  }
  // Returned as the live list, not a snapshot: what a helper or a test changes in it later reaches
  // the screen that holds the reference.
  classroom::NotifierList<classroom::StreamRef>& cameraStreams() override { return _cameraStreams; }
  classroom::NotifierList<classroom::RoomUserRef>& remoteUsers() override { return _remoteUsers; }
  classroom::Observable<std::vector<classroom::DeviceInfoModel>>& videoDeviceList() override { return _videoDevices; }
  classroom::Observable<std::vector<classroom::DeviceInfoModel>>& audioInputDeviceList() override {
    return _inputDevices;
  }
  classroom::Observable<std::vector<classroom::DeviceInfoModel>>& audioOutputDeviceList() override {
    return _outputDevices;
  }

private:
  QFuture<void> answer();
  void changeOwnType(bool audio, bool on);

  // Borrowed pointers. A listener must be removed before it is destroyed, because nothing clears
  // its entry here and the next event would go to a dead object.
  std::vector<classroom::RoomSystemListener*> _listeners;
  classroom::DeviceListener _deviceListener;
  std::optional<classroom::RoomModel> _roomModel;
  bool _muteAudio = false;
  bool _muteVideo = false;
  QString _selectedVideo;
  QString _selectedInput;
  QString _selectedOutput;
  // Created together with the fake, so localCameraStream() can dereference it before the stream is
  // published.
  classroom::StreamRef _localCameraStream = std::make_shared<classroom::ObservableStream>();
  classroom::ObservableStream _shareStream;
  // Starts as not sharing, and stopScreenSharing() does not write it.
  classroom::Observable<bool> _isScreenSharing{false};
  classroom::Observable<std::optional<classroom::AudioRoutingEnum>> _currentAudioRouting;
  classroom::NotifierList<classroom::StreamRef> _cameraStreams;
  classroom::NotifierList<classroom::RoomUserRef> _remoteUsers;
  classroom::Observable<std::vector<classroom::DeviceInfoModel>> _videoDevices;
  classroom::Observable<std::vector<classroom::DeviceInfoModel>> _inputDevices;
  classroom::Observable<std::vector<classroom::DeviceInfoModel>> _outputDevices;
  // Promises whose answer is still due. They have to be kept here, because a QPromise destroyed
  // before it is finished cancels its future, and the waiting screen would see a cancellation
  // instead of a late answer.
  std::vector<std::shared_ptr<QPromise<void>>> _held;
};

}  // namespace kelvo::testing
