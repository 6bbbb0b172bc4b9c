/*
 * Stands in for the room system in the page tests by writing each request into a list of strings
 * and keeping just enough state for the page to react to. Tests drive it from the other side: they
 * publish streams, users and shares, emit events to the registered listeners, and then take and
 * compare the recorded calls. Mute requests set their flag at once but change the own stream only
 * when their future finishes, and a test can hold those answers back to imitate a slow engine.
 * Events are not sent by the requests themselves, so a test that needs one must emit it.
 */
#include "fake_room_system.h"

#include <algorithm>

namespace kelvo::testing {

namespace {

using namespace classroom;

QString flag(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }

// Splits the type into its two halves, switches one and joins them again. Turning audio on for
// videoOnly gives audioAndVideo, and turning video off in that gives audioOnly. Setting a half to
// the value it already has changes nothing.
StreamType withChange(StreamType type, bool audio, bool on) {
  bool hasAudio = type == StreamType::audioAndVideo || type == StreamType::audioOnly;
  bool hasVideo = type == StreamType::audioAndVideo || type == StreamType::videoOnly;
  (audio ? hasAudio : hasVideo) = on;
  if (hasAudio && hasVideo) return StreamType::audioAndVideo;
  if (hasAudio) return StreamType::audioOnly;
  if (hasVideo) return StreamType::videoOnly;
  return StreamType::noneAudioNorVideo;
}

}  // namespace

// The own user is 1001. Both stream names are filled in here, and publishOwnStream dereferences
// the camera's name, so it must not be left empty.
FakeRoomSystem::FakeRoomSystem() {
  TCourse course;
  course.course_id = QStringLiteral("301");
  course.name = QStringLiteral("数学课");
  _roomModel.emplace(course, QStringLiteral("王老师"), QStringLiteral("301_1683163800000"), QStringLiteral("1001"));
  _roomModel->cameraStreamName = QStringLiteral("meeting_1001_1");
  _roomModel->shareStreamName = QStringLiteral("meeting_1001_1_share");
}

// Hands over the calls so far and empties the record, so the next check sees only what came after.
QStringList FakeRoomSystem::takeCalls() {
  QStringList taken = calls;
  calls.clear();
  return taken;
}

void FakeRoomSystem::emitEvent(RoomSystemListenerType type, const RoomEventPayload& payload) {
  // Works on a copy, since a listener may remove itself or others while it handles the event. The
  // check in the loop skips those already removed, whose pointers may be dangling, and listeners
  // added meanwhile do not get this event.
  const std::vector<RoomSystemListener*> listeners = _listeners;
  for (RoomSystemListener* listener : listeners) {
    if (std::find(_listeners.begin(), _listeners.end(), listener) != _listeners.end()) {
      listener->onRoomSystemEvent(type, payload);
    }
  }
}

void FakeRoomSystem::emitDeviceEvent(DeviceListenerType type, const DeviceEventPayload& payload) {
  if (_deviceListener) _deviceListener(type, payload);
}

void FakeRoomSystem::addListener(RoomSystemListener* listener) {
  calls << QStringLiteral("addListener");
  // A second registration is recorded as a call but does not lead to events arriving twice.
  if (std::find(_listeners.begin(), _listeners.end(), listener) == _listeners.end()) _listeners.push_back(listener);
}

void FakeRoomSystem::removeListener(RoomSystemListener* listener) {
  calls << QStringLiteral("removeListener");
  std::erase(_listeners, listener);
}

// Gives back a finished future, or an open one while answers are held. The promise is kept in
// _held because destroying an unfinished QPromise cancels its future, and the continuation would
// then not run.
QFuture<void> FakeRoomSystem::answer() {
  auto promise = std::make_shared<QPromise<void>>();
  promise->start();
  if (holdMuteAnswers) {
    _held.push_back(promise);
  } else {
    promise->finish();
  }
  return promise->future();
}

void FakeRoomSystem::releaseHeldAnswers() {
  // The list is moved out before finishing, since a continuation may ask for another mute and add
  // to _held during the loop.
  auto held = std::move(_held);
  _held.clear();
  for (auto& promise : held) promise->finish();
}

// The published model is const and may be shared, so a changed copy replaces it. Without an own
// stream, or with the switch off, a mute changes only its flag.
void FakeRoomSystem::changeOwnType(bool audio, bool on) {
  if (!applyMutesToOwnStream) return;
  const StreamPtr own = _localCameraStream->value();
  if (!own) return;
  StreamModel copy = *own;
  copy.streamType = withChange(copy.streamType, audio, on);
  _localCameraStream->set(std::make_shared<const StreamModel>(copy));
}

QFuture<void> FakeRoomSystem::muteLocalAudioStream(bool mute) {
  calls << QStringLiteral("muteLocalAudioStream(%1)").arg(flag(mute));
  _muteAudio = mute;
  // With a finished future the continuation runs right here, before the caller gets its result.
  // With a held one it waits for releaseHeldAnswers. Muting means turning the half off, hence the
  // negation.
  return answer().then([this, mute] { changeOwnType(true, !mute); });
}

QFuture<void> FakeRoomSystem::muteLocalVideoStream(bool mute) {
  calls << QStringLiteral("muteLocalVideoStream(%1)").arg(flag(mute));
  _muteVideo = mute;
  return answer().then([this, mute] { changeOwnType(false, !mute); });
}

void FakeRoomSystem::addRemoteStream(const StreamPtr& stream) {
  // A null stream is recorded with an empty name instead of being dereferenced.
  calls << QStringLiteral("addRemoteStream(%1)").arg(stream ? stream->streamName : QString());
}

void FakeRoomSystem::startScreenSharing(const std::optional<ShareItemModel>& item) {
  calls << QStringLiteral("startScreenSharing(%1)").arg(item ? QString::number(item->itemId) : QStringLiteral("none"));
}

void FakeRoomSystem::replaceScreenSharing(const ShareItemModel& item) {
  calls << QStringLiteral("replaceScreenSharing(%1)").arg(item.itemId);
}

void FakeRoomSystem::setEnterFullScreen(bool value) {
  calls << QStringLiteral("setEnterFullScreen(%1)").arg(flag(value));
  fullScreen = value;
}

QFuture<std::vector<DeviceInfoModel>> FakeRoomSystem::getVideoDeviceList() {
  calls << QStringLiteral("getVideoDeviceList");
  // The observable list is updated before the future is returned, so both ways of reading the
  // devices agree.
  _videoDevices.set(cameras);
  return QtFuture::makeReadyFuture(cameras);
}

QFuture<std::vector<DeviceInfoModel>> FakeRoomSystem::getAudioDeviceList(AudioDeviceType type) {
  const bool input = type == AudioDeviceType::device_Input;
  calls << QStringLiteral("getAudioDeviceList(%1)").arg(input ? QStringLiteral("input") : QStringLiteral("output"));
  (input ? _inputDevices : _outputDevices).set(input ? microphones : speakers);
  return QtFuture::makeReadyFuture(input ? microphones : speakers);
}

void FakeRoomSystem::setVideoDevice(const QString& deviceId) { calls << QStringLiteral("setVideoDevice(%1)").arg(deviceId); }

void FakeRoomSystem::setAudioDevice(AudioDeviceType type, const QString& deviceId) {
  calls << QStringLiteral("setAudioDevice(%1,%2)")
               .arg(type == AudioDeviceType::device_Input ? QStringLiteral("input") : QStringLiteral("output"), deviceId);
}

QFuture<void> FakeRoomSystem::setEnableSpeakerphone(bool enable) {
  calls << QStringLiteral("setEnableSpeakerphone(%1)").arg(flag(enable));
  return QtFuture::makeReadyFuture();
}

void FakeRoomSystem::muteAllRoomAudio(bool mute) {
  calls << QStringLiteral("muteAllRoomAudio(%1)").arg(flag(mute));
  // Changes the observable state only. A test that wants the page to hear of the mute emits the
  // event as well.
  _roomModel->roomInfo->allAudioMute.set(mute);
}

void FakeRoomSystem::startLiveVideo() {
  calls << QStringLiteral("startLiveVideo");
  _roomModel->roomInfo->living.set(true);
}

void FakeRoomSystem::stopLiveVideo() {
  calls << QStringLiteral("stopLiveVideo");
  _roomModel->roomInfo->living.set(false);
}

StreamRef FakeRoomSystem::addCameraStream(const QString& userId, const QString& nickname, const QString& streamName,
                                          StreamType type, ClientRole role) {
  StreamModel stream;
  stream.userId = userId;
  stream.nickname = nickname;
  stream.streamName = streamName;
  stream.streamType = type;
  stream.clientRole = role;
  // The list and the caller share this reference, so a test can change the stream later and the
  // list shows it.
  StreamRef ref = makeStreamRef(stream);
  _cameraStreams.add(ref);
  return ref;
}

RoomUserRef FakeRoomSystem::addUser(const QString& userId, const QString& nickname, std::vector<StreamRef> streams) {
  auto user = std::make_shared<RoomUserModel>(RoomUserModel{userId, nickname, std::move(streams)});
  auto ref = std::make_shared<ObservableRoomUser>(user);
  _remoteUsers.add(ref);
  return ref;
}

void FakeRoomSystem::publishOwnStream(StreamType type) {
  StreamModel stream;
  stream.userId = _roomModel->userId;
  stream.nickname = _roomModel->nickname;
  stream.streamName = *_roomModel->cameraStreamName;
  stream.streamType = type;
  stream.clientRole = ClientRole::compere;
  _localCameraStream->set(std::make_shared<const StreamModel>(stream));
  // The list gets the same object as the own stream, so a later mute shows in both. A repeated
  // call inserts it once more, and a test that publishes again clears the list first.
  _cameraStreams.insert(0, _localCameraStream);
}

void FakeRoomSystem::setShare(const QString& userId, const QString& nickname, const QString& streamName) {
  StreamModel stream;
  stream.userId = userId;
  stream.nickname = nickname;
  stream.streamName = streamName;
  stream.streamMode = StreamMode::screen;
  stream.streamType = StreamType::videoOnly;
  _shareStream.set(std::make_shared<const StreamModel>(stream));
}

void FakeRoomSystem::setTexture(ObservableStream& stream, qint64 textureId, qint64 width, qint64 height) {
  // The stream must already hold a model, because its value is dereferenced without a check. The
  // texture takes its user and stream name from that model.
  StreamModel copy = *stream.value();
  TextureModel texture;
  texture.uid = copy.userId;
  texture.streamName = copy.streamName;
  texture.textureId = textureId;
  texture.width = width;
  texture.height = height;
  copy.texture = texture;
  stream.set(std::make_shared<const StreamModel>(copy));
}

}  // namespace kelvo::testing
