// The room's life cycle: preparation, join, engine load, channel join,
// reconnection and leaving.
#include "classroom/room/room_system.h"

#include "classroom/models/cached_settings.h"
#include "classroom/signalling/socket_system.h"
#include "core/log/log.h"
#include "core/net/network_basic.h"
#include "core/services/clock.h"
#include "core/services/platform.h"
#include "core/user/user_manager.h"

#include <QSet>
#include <algorithm>

namespace kelvo::classroom {

namespace {

// Put in front of the log lines of this source.
const QString tag = QStringLiteral("[RoomSystem] ");
// Limits the first join from joinRoom until the engine has loaded; reconnections have their own
// limit.
constexpr std::chrono::seconds joinTimeout{30};
// Measured from the loss that opened the window, over all attempts together and not for each one.
constexpr std::chrono::seconds reconnectLimit{30};
// The pause before a reconnection's first attempt; it doubles with each
// further attempt up to the cap, so a server that keeps failing is not pressed.
constexpr std::chrono::seconds reconnectRetryDelay{1};
constexpr std::chrono::seconds reconnectRetryDelayCap{8};
// How long a rejoined connection must stand before a later loss counts as a
// new trouble with a full window of its own.
constexpr std::chrono::seconds reconnectSettleTime{10};
// The longest wait for the engine to confirm that it left the old channel; after it the retry goes
// on without the confirmation.
constexpr std::chrono::seconds leaveChannelWait{4};

QString flag(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }

// Wall time with fractions of a second, taken from the replaceable Clock, as the reconnection
// window is kept in seconds.
double nowSeconds() { return static_cast<double>(Clock::instance().msecsSinceEpoch()) / 1000.0; }

// Attempts count from 0: 0 gives 1 s, 1 gives 2 s, 2 gives 4 s, and 3 or more give 8 s.
std::chrono::milliseconds retryPause(int attempt) {
  // Keeps the shift within the range of int however many attempts there were; 1 << 8 is already
  // far above the cap.
  const int doublings = std::min(attempt, 8);
  return std::min<std::chrono::milliseconds>(reconnectRetryDelay * (1 << doublings), reconnectRetryDelayCap);
}

// The caller owns the timer and must keep the pointer: this file cancels a pending action by
// resetting it, and replaces one by assigning a new timer.
std::unique_ptr<Timer> singleShotTimer(std::chrono::milliseconds delay, std::function<void()> action) {
  auto timer = Clock::instance().createTimer();
  timer->setSingleShot(true);
  timer->setCallback(std::move(action));
  timer->start(delay);
  return timer;
}

// Renders an event payload for the log by its exact variant type. Absent texts print as empty and
// absent numbers as -1; a type without a branch of its own prints as "null".
QString describe(const RtcEventPayload& payload) {
  return std::visit(
      [](const auto& value) -> QString {
        using T = std::decay_t<decltype(value)>;
        if constexpr (std::is_same_v<T, toolkit::EncodableValue>) {
          return QString::fromStdString(toolkit::ToDebugString(value));
        } else if constexpr (std::is_same_v<T, bool>) {
          return flag(value);
        } else if constexpr (std::is_same_v<T, AudioRoutingEnum>) {
          return printed(value);
        } else if constexpr (std::is_same_v<T, TextureModel>) {
          return QStringLiteral("TextureModel(uid: %1, streamName: %2, textureId: %3)")
              .arg(value.uid.value_or(QString()), value.streamName.value_or(QString()))
              .arg(value.textureId.value_or(-1));
        } else if constexpr (std::is_same_v<T, RelayModel>) {
          return QStringLiteral("RelayModel(uid: %1, streamName: %2, relaySN: %3)")
              .arg(value.uid.value_or(QString()), value.streamName.value_or(QString()),
                   value.relaySN.value_or(QString()));
        } else if constexpr (std::is_same_v<T, std::vector<ShareItemModel>>) {
          return QStringLiteral("%1 items").arg(value.size());
        } else if constexpr (std::is_same_v<T, ShareItemModel>) {
          return QStringLiteral("ShareItemModel(%1, %2)").arg(value.itemId).arg(value.name);
        } else if constexpr (std::is_same_v<T, HardwareDeviceModel>) {
          return QStringLiteral("HardwareDeviceModel(deviceId: %1, deviceType: %2, state: %3)")
              .arg(value.deviceId.value_or(QString()))
              .arg(value.deviceType.value_or(-1))
              .arg(value.state.value_or(-1));
        } else if constexpr (std::is_same_v<T, ExtraStreamEventModel>) {
          return QStringLiteral("ExtraStreamEventModel(streamName: %1, event: %2)")
              .arg(value.streamName.value_or(QString()))
              .arg(value.event.value_or(-1));
        } else {
          return QStringLiteral("null");
        }
      },
      payload);
}

// Yields "null" when the payload is not an engine value, is not a map or has no errorCode, so a
// malformed error event still produces a message.
QString errorCodeText(const RtcEventPayload& payload) {
  const auto* value = std::get_if<toolkit::EncodableValue>(&payload);
  const auto* map = value ? value->GetIf<toolkit::EncodableMap>() : nullptr;
  if (!map) return QStringLiteral("null");
  const auto code = map->find(toolkit::EncodableValue("errorCode"));
  if (code == map->end()) return QStringLiteral("null");
  return QString::fromStdString(toolkit::ToDebugString(code->second));
}

}  // namespace

RoomSystem& RoomSystem::instance() {
  // Created on first use and never deleted, so the handlers that capture this stay valid until the
  // process ends.
  static RoomSystem* system = new RoomSystem();
  return *system;
}

RoomSystem::RoomSystem() {
  _rtcSystem.setListener([this](RtcListenerType type, const RtcEventPayload& payload) { rtcListener(type, payload); });
  // The backend's sign-out codes end the class.
  NetworkBasic::instance().setLeaveRoomHandler([this] { leaveRoom(); });
}

// A listener added while the event is being delivered is not in the copy and first hears the next
// event.
void RoomSystem::emitEvent(RoomSystemListenerType type, const RoomEventPayload& payload) {
  // A listener may remove listeners (a page closing on an event): walk a copy
  // and skip the ones removed on the way.
  const std::vector<RoomSystemListener*> listeners = _listeners;
  for (RoomSystemListener* listener : listeners) {
    if (std::find(_listeners.begin(), _listeners.end(), listener) != _listeners.end()) {
      listener->onRoomSystemEvent(type, payload);
    }
  }
}

// Adding a listener twice has no effect, so each one gets an event once and a single
// removeListener is enough.
void RoomSystem::addListener(RoomSystemListener* listener) {
  if (std::find(_listeners.begin(), _listeners.end(), listener) == _listeners.end()) _listeners.push_back(listener);
}

void RoomSystem::removeListener(RoomSystemListener* listener) { std::erase(_listeners, listener); }

// Must run before joinRoom and leaveRoom, which do nothing without a room model. It clears what an
// earlier room may have left, so the next join counts as a first one.
void RoomSystem::prepare(RoomModel room) {
  logI(tag, QStringLiteral("prepare: ") + room.roomId + QStringLiteral(", nickname: ") + room.nickname +
                QStringLiteral(", userId: ") + room.userId);
  // The log line above must stay before this move, which empties the argument.
  _roomModel = std::move(room);
  _didLoadRtcEngine = false;
  _isReconnecting = false;
  _cameraStreams.clear();
  watchConnectivity();
  _rtcSystem.prepare();
  _userInfo = UserManager::instance().userInfo();
}

void RoomSystem::watchConnectivity() {
  ConnectivityMonitor& monitor = ConnectivityMonitor::instance();
  // One subscription for the process, renewed only when another monitor took over.
  if (_connectivity != &monitor) {
    disconnect(_connectivitySubscription);
    _connectivity = &monitor;
    _connectivitySubscription =
        connect(&monitor, &ConnectivityMonitor::connectionChanged, this, &RoomSystem::networkChanged);
  }
  // Read again at each preparation, so networkChanged compares with the connection at the start of
  // this room and not of an earlier one.
  _connectivityResult = monitor.connection();
}

void RoomSystem::networkChanged(Connection connection) {
  // The monitor may repeat the same state; only a real change goes on.
  if (_connectivityResult == connection) return;
  const QString name = connection == Connection::wifi     ? QStringLiteral("wifi")
                       : connection == Connection::mobile ? QStringLiteral("mobile")
                                                          : QStringLiteral("none");
  logI(tag, QStringLiteral("net changed to ") + name);
  _connectivityResult = connection;
  // During a reconnection the new state is only remembered, because the retries are already
  // running. Before the engine has loaded, reconnect itself returns at once.
  if (!_isReconnecting) reconnect();
}

// Serves both the first join and each retry of a reconnection. The reply comes back through
// socketListener, which leads to socketOnJoinRoom and the engine load.
void RoomSystem::joinRoom() {
  if (!_roomModel) return;
  logI(tag, QStringLiteral("join room, roomId: ") + _roomModel->roomId + QStringLiteral(", nickname: ") +
                _roomModel->nickname + QStringLiteral(", userId: ") + _roomModel->userId);
  // Only a first join arms the timer and may report a failure again; a retry is bounded by the
  // reconnection window.
  if (!_isReconnecting) {
    _joinFailureReported = false;
    _joinTimer = singleShotTimer(joinTimeout, [this] { failJoin(QStringLiteral("连接超时")); });
  }
  // An existing local stream is kept; a new one goes to the front of the camera list.
  if (!_localCameraStream->value()) {
    makeLocalCameraStream();
    _cameraStreams.insert(0, _localCameraStream);
  }
  // The listener is set before open so that no early event is missed. A retry finds null here,
  // since leaveAndClear dropped the old client.
  if (!_socketSystem) {
    _socketSystem = new SocketSystem();
    _socketSystem->setListener(
        [this](SocketListenerType type, const SocketEventPayload& payload) { socketListener(type, payload); });
    _socketSystem->open();
  }
  _socketSystem->joinRoom(*_roomModel);
}

// For the first join, after onJoinRoom. A reconnection does not come through here:
// rtcOnDidLoadEngine joins the channel itself.
void RoomSystem::joinChannel() {
  if (!_didLoadRtcEngine || !_roomModel) return;
  logI(tag, QStringLiteral("joinChannel, roomId: ") + _roomModel->roomId + QStringLiteral(" userId: ") +
                _roomModel->userId);
  _rtcSystem.joinChannel();
}

// Each event type has a fixed payload type, and std::get throws if the two do not match. A change
// to what the signalling client sends must be made here too.
void RoomSystem::socketListener(SocketListenerType type, const SocketEventPayload& payload) {
  switch (type) {
    case SocketListenerType::error: socketOnError(); break;
    case SocketListenerType::createRoom:
      emitEvent(RoomSystemListenerType::onCreateRoom, std::get<bool>(payload));
      break;
    case SocketListenerType::joinRoom: socketOnJoinRoom(std::get<std::vector<RoomUserPtr>>(payload)); break;
    case SocketListenerType::updateUserInfo: onUserContext(std::get<RoomUserPtr>(payload)); break;
    case SocketListenerType::userLeaveRoom: onUserLeave(std::get<QString>(payload)); break;
    case SocketListenerType::onUserKickout:
    case SocketListenerType::onStopUserCamera:
    case SocketListenerType::onStopUserMic:
    case SocketListenerType::onStopUserShare: onHostCommand(type); break;
    case SocketListenerType::updateRoomInfo: break;
  }
}

void RoomSystem::socketOnError() {
  // In a reconnection this asks for the next attempt; in a running room it starts the first.
  // Otherwise the room was never entered and the join fails.
  if (_isReconnecting || _didLoadRtcEngine) {
    reconnect();
  } else {
    failJoin(QStringLiteral("房间服务器连接失败"));
  }
}

void RoomSystem::failJoin(const QString& reason) {
  // A join that failed is reported once, though the join timer and the
  // signalling client's own timer may both run out.
  if (_joinFailureReported) {
    logI(tag, QStringLiteral("join already failed: ") + reason);
    return;
  }
  _joinFailureReported = true;
  _joinTimer.reset();
  emitEvent(RoomSystemListenerType::onError, reason);
}

void RoomSystem::socketOnJoinRoom(const std::vector<RoomUserPtr>& users) {
  logI(tag, QStringLiteral("_socketOnJoinRoom, isReconnecting: ") + flag(_isReconnecting) +
                QStringLiteral("，didLoadRtcEngine:") + flag(_didLoadRtcEngine));
  // A repeated reply in a running room is ignored; it would add the users again and load the
  // engine a second time.
  if (!_isReconnecting && _didLoadRtcEngine) return;
  QSet<QString> listed;
  int skipped = 0;
  for (const RoomUserPtr& user : users) {
    // One user id is one user, and the teacher is never a remote user.
    if (listed.contains(user->userId) || remoteUserRefusal(user->userId)) {
      ++skipped;
      continue;
    }
    listed.insert(user->userId);
    _remoteUsers.add(std::make_shared<ObservableRoomUser>(user));
    for (const StreamRef& stream : user->streams) {
      if (stream->value()->streamMode != StreamMode::camera) {
        // There is one share slot for the room, so with several shared streams in the reply the
        // last one stays.
        _shareStream.set(stream->value());
      } else {
        placeCameraStream(stream);
      }
    }
  }
  if (skipped > 0) {
    logW(tag, QStringLiteral("join reply: %1 users left out (the own user id, a repeated one, or beyond %2)")
                  .arg(skipped)
                  .arg(maxRemoteUsers));
  }
  // Comes last, so the users and streams are in place before the engine answers with
  // didLoadEngineData.
  _rtcSystem.loadEngine(*_roomModel);
}

void RoomSystem::rtcListener(RtcListenerType type, const RtcEventPayload& payload) {
  using T = RtcListenerType;
  // These three report continuously and would flood the log.
  if (type != T::remoteVideoStats && type != T::localVideoStats && type != T::reportSpeakers) {
    logI(tag, QStringLiteral("rtc listener: ") + valueName(type) + QStringLiteral(" params: ") + describe(payload));
  }
  switch (type) {
    case T::didLoadEngineData: rtcOnDidLoadEngine(); break;
    case T::didJoinChannel: rtcOnDidJoinChannel(); break;
    case T::didLeaveChannel: rtcOnDidLeaveChannel(); break;
    case T::didClientRoleChanged:
      // Cleared first, so that a false payload simply leaves it false; true also publishes the
      // stream context and updates the merge task.
      _isBroadcaster = false;
      if (std::get<bool>(payload)) {
        _isBroadcaster = true;
        updateUserStreamContext();
        updateMergeStreamTask();
      }
      break;
    case T::connectionDidInterrupted:
      // A further interruption while retrying must not count as another attempt or replace the
      // pending retry.
      if (!_isReconnecting) reconnect();
      break;
    case T::didOccurError:
      if (!_didLoadRtcEngine) {
        failJoin(QStringLiteral("errorCode ") + errorCodeText(payload));
      } else if (!_isReconnecting) {
        emitEvent(RoomSystemListenerType::onError, QStringLiteral("errorCode ") + errorCodeText(payload));
      }
      break;
    case T::startRenderVideoFrame: onTexture(std::get<TextureModel>(payload), false); break;
    case T::startRenderExtraStream: onTexture(std::get<TextureModel>(payload), true); break;
    case T::localVideoStats: onStats(std::get<StatsModel>(payload), true); break;
    case T::remoteVideoStats: onStats(std::get<StatsModel>(payload), false); break;
    case T::relaySN: onRelay(std::get<RelayModel>(payload)); break;
    case T::getScreenList:
      emitEvent(RoomSystemListenerType::onGetScreenList, std::get<std::vector<ShareItemModel>>(payload));
      break;
    case T::getWindowList:
      emitEvent(RoomSystemListenerType::onGetWindowList, std::get<std::vector<ShareItemModel>>(payload));
      break;
    case T::getWindowBuffer:
      emitEvent(RoomSystemListenerType::onGetWindowBuffer, std::get<ShareItemModel>(payload));
      break;
    case T::extraStreamEvent: onExtraStreamEvent(std::get<ExtraStreamEventModel>(payload)); break;
    // Remembered because restoreAfterReconnect passes this item to startScreenSharing.
    case T::extraStreamAutoSwitch: _shareItem = std::get<ShareItemModel>(payload); break;
    case T::audioRouteChanged: _currentAudioRouting.set(std::get<AudioRoutingEnum>(payload)); break;
    case T::audioDeviceStateChanged: onAudioDeviceStateChanged(std::get<HardwareDeviceModel>(payload)); break;
    case T::audioDefaultDeviceChanged: onAudioDefaultDeviceChanged(std::get<HardwareDeviceModel>(payload)); break;
    case T::videoDeviceStateChanged: onVideoDeviceStateChanged(std::get<HardwareDeviceModel>(payload)); break;
    default: break;
  }
}

void RoomSystem::rtcOnDidLoadEngine() {
  // Done before either path goes on, so a reloaded engine has the chosen camera before it joins
  // the channel again. Empty means that nothing was chosen.
  if (!selectedVideoDeviceId.isEmpty()) _rtcSystem.setVideoDevice(selectedVideoDeviceId);
  if (_isReconnecting) {
    _rtcSystem.joinChannel();
    return;
  }
  // Set before the event, because a listener may call joinChannel from it, and that returns while
  // this is false.
  _didLoadRtcEngine = true;
  _joinTimer.reset();
  emitEvent(RoomSystemListenerType::onJoinRoom, true);
}

void RoomSystem::rtcOnDidJoinChannel() {
  if (_isReconnecting) {
    // A signalling failure after the rejoin's channel join was sent has
    // scheduled the next retry: the reconnection has not succeeded.
    if (!_socketSystem || !_socketSystem->isConnected()) {
      logI(tag, QStringLiteral("channel joined again without the room server; the reconnection goes on"));
      return;
    }
    restoreAfterReconnect();
    return;
  }
  setDefaultAudioRoute();
  emitEvent(RoomSystemListenerType::onJoinChannel);
}

// Runs when the channel is joined again and the room server is connected. It stops the retry
// timers first, then gives the new engine the streams and settings, and reports success last.
void RoomSystem::restoreAfterReconnect() {
  _reconnectTimeoutTimer.reset();
  _reconnectRetryTimer.reset();
  // The window of this reconnection stays open until the new connection has stood.
  _reconnectSettleTimer = singleShotTimer(reconnectSettleTime, [] {
    logI(tag, QStringLiteral("the rejoined connection has stood %1 s").arg(reconnectSettleTime.count()));
  });
  addLocalCameraStream();
  if (_isPreviewing) startPreview();
  if (_isMuteLocalVideoStream) muteLocalVideoStream(true);
  if (_isMuteLocalAudioStream) muteLocalAudioStream(true);
  // Walks a copy, so changes to the camera list during the loop do no harm. The own stream is left
  // out, as addLocalCameraStream has handled it.
  const std::vector<StreamRef> cameras = _cameraStreams.value();
  for (const StreamRef& entry : cameras) {
    if (entry->value() && entry->value()->userId != _roomModel->userId) addRemoteStream(entry->value());
  }
  if (_shareStream.value() && _shareStream.value()->userId != _roomModel->userId) addRemoteStream(_shareStream.value());
  if (_isScreenSharing.value()) startScreenSharing(_shareItem);
  setEnableSpeakerphone(_isSpeakerphoneEnabled);
  // Cleared after the restoring steps, so an interruption or network change during them does not
  // begin another reconnection, and before the event, so listeners see a settled room.
  _isReconnecting = false;
  emitEvent(RoomSystemListenerType::onReconnectSuccess);
}

// Mobile only. A wired or Bluetooth headset keeps the sound off the loudspeaker; with any other
// route, or none known yet, the stored setting decides.
void RoomSystem::setDefaultAudioRoute() {
  if (isDeskTop()) return;
  const auto route = _currentAudioRouting.value();
  const bool headset = route == AudioRoutingEnum::routing_HeadsetBluetooth ||
                       route == AudioRoutingEnum::routing_HeadsetNoMic || route == AudioRoutingEnum::routing_Headset;
  setEnableSpeakerphone(headset ? false : cachedSettings().setting.enableLoudSpeaker);
}

void RoomSystem::rtcOnDidLeaveChannel() {
  // Only the wait of a reconnect retry is cut short; at any other time the
  // engine leaving the channel is expected.
  if (!_isReconnecting || !_leaveChannelTimer || !_leaveChannelTimer->isActive()) return;
  // Cancels the fallback before doing its work, so the engine is destroyed and the room rejoined
  // once and not again when the 4 s run out.
  _leaveChannelTimer.reset();
  _rtcSystem.destroy();
  joinRoom();
}

// Schedules one attempt. It is called for the first loss and again for each signalling failure
// during the reconnection, and each call waits longer until the 30 s are used up.
void RoomSystem::reconnect() {
  // Before the engine has loaded, a failure ends the join instead; after the
  // reconnection gave up, nothing is tried again.
  if (!_didLoadRtcEngine || (_isReconnecting && _reconnectFailureReported)) return;
  logI(tag, QStringLiteral("reconnect"));
  if (!_isReconnecting) beginReconnect();
  const double elapsed = nowSeconds() - _reconnectStartTime;
  if (elapsed > static_cast<double>(reconnectLimit.count())) {
    giveUpReconnect();
    return;
  }
  // The pause uses the count before the increment and the log the count after it, so the first
  // line reads attempt 1 in 1000 ms.
  const std::chrono::milliseconds pause = retryPause(_reconnectAttempts++);
  logI(tag, QStringLiteral("attempt %1 in %2 ms, %3 s after the loss")
                .arg(_reconnectAttempts)
                .arg(pause.count())
                .arg(elapsed, 0, 'f', 1));
  // Assigning replaces a retry that is still pending. When it fires, the old session is taken
  // down, and the engine is destroyed and the room joined once the channel is left or the wait
  // ends.
  _reconnectRetryTimer = singleShotTimer(pause, [this] {
    leaveAndClear();
    _leaveChannelTimer = singleShotTimer(leaveChannelWait, [this] {
      _rtcSystem.destroy();
      joinRoom();
    });
  });
}

void RoomSystem::beginReconnect() {
  _isReconnecting = true;
  _isBroadcaster = false;
  _reconnectFailureReported = false;
  // A connection lost again before the rejoined one has stood is the same
  // trouble: its window runs on from the first loss and the pauses keep
  // growing, so a server that drops every rejoin ends in a failure as a dead
  // one does.
  const bool windowOpen = _reconnectSettleTimer && _reconnectSettleTimer->isActive();
  _reconnectSettleTimer.reset();
  if (!windowOpen) {
    _reconnectStartTime = nowSeconds();
    _reconnectAttempts = 0;
  } else {
    logI(tag, QStringLiteral("lost again within %1 s of the rejoin; the reconnection of %2 s ago goes on")
                  .arg(reconnectSettleTime.count())
                  .arg(nowSeconds() - _reconnectStartTime, 0, 'f', 1));
  }
  // About 0 for a new window. If the first loss was 12 s ago and the window is still open, the
  // timer below gets the remaining 18 s; a negative rest becomes 0 and fires at once.
  const std::chrono::milliseconds elapsed{static_cast<qint64>((nowSeconds() - _reconnectStartTime) * 1000)};
  _reconnectTimeoutTimer = singleShotTimer(std::max<std::chrono::milliseconds>(reconnectLimit - elapsed, {}), [this] {
    if (_isReconnecting) giveUpReconnect();
  });
  emitEvent(RoomSystemListenerType::onLostConnect);
}

// Reached from the window's timer and from reconnect, whichever notices the limit first.
// _isReconnecting stays true, which together with the reported flag makes later reconnect calls
// return.
void RoomSystem::giveUpReconnect() {
  // Reported once per reconnection, and no retry runs after the report: the
  // page leaves the room on it.
  if (_reconnectFailureReported) return;
  _reconnectFailureReported = true;
  _reconnectRetryTimer.reset();
  _leaveChannelTimer.reset();
  emitEvent(RoomSystemListenerType::onReconnectFailed);
}

// Nulling the pointer makes the next joinRoom build a new client, and makes rtcOnDidJoinChannel
// see the room server as gone until then.
void RoomSystem::dropSocketSystem() {
  if (!_socketSystem) return;
  _socketSystem->leaveRoom();
  _socketSystem->dispose();
  _socketSystem = nullptr;
}

// Shared by leaveRoom and each retry. It takes down streams, channel and signalling but keeps the
// room model and the reconnection state, which the retry still needs.
void RoomSystem::leaveAndClear() {
  stopScreenSharing();
  updateMergeStreamTask(true);
  if (const StreamPtr share = _shareStream.value()) {
    _rtcSystem.removeRemoteStream(share.get());
    _shareStream.set(nullptr);
  }
  stopPreview();
  removeLocalCameraStream();
  _rtcSystem.leaveChannel();
  dropSocketSystem();
  // The streams are removed from the engine before the lists are cleared, as the list supplies the
  // pointers.
  for (const StreamRef& entry : _cameraStreams.value()) _rtcSystem.removeRemoteStream(entry->value().get());
  _cameraStreams.clear();
  _remoteUsers.clear();
}

// Also called by the backend's sign-out handler, so it may come at any phase, or with no room
// prepared, when it does nothing.
void RoomSystem::leaveRoom() {
  if (!_roomModel) return;
  logI(tag, QStringLiteral("leave room, roomId: ") + _roomModel->roomId + QStringLiteral(" userId: ") +
                _roomModel->userId);
  leaveAndClear();
  _rtcSystem.leaveRoom();
  _rtcSystem.destroy();
  // Every timer of the room stops, the retry steps of a reconnection too: none
  // may rejoin after the page has left.
  _reconnectTimeoutTimer.reset();
  _joinTimer.reset();
  _reconnectRetryTimer.reset();
  _leaveChannelTimer.reset();
  _reconnectSettleTimer.reset();
  _unmuteTimer.reset();
  selectedVideoDeviceId.clear();
  selectedInputAudioDeviceId.clear();
  selectedOutputAudioDeviceId.clear();
  _reconnectStartTime = 0;
  _reconnectAttempts = 0;
  _isScreenSharing.set(false);
  // Cleared after leaveAndClear together with the loaded flag; with both false, a late network
  // change or interruption cannot start a reconnection.
  _isReconnecting = false;
  _didLoadRtcEngine = false;
  _isBroadcaster = false;
  _isSpeakerphoneEnabled = false;
  _isPreviewing = false;
  _isAddLocalCameraStream = false;
  _isMuteLocalVideoStream = false;
  _isMuteLocalAudioStream = false;
  cancelPushStatusTimer();
}

int RoomSystem::runningTimerCount() const {
  int running = 0;
  // Holds pointers because the unique_ptr members cannot be copied into the list. A new room timer
  // must be added here and stopped in leaveRoom.
  for (const auto* timer : {&_joinTimer, &_reconnectTimeoutTimer, &_reconnectRetryTimer, &_leaveChannelTimer,
                            &_reconnectSettleTimer, &_unmuteTimer, &_pushStatusTimer}) {
    // A timer that was reset or has already fired does not count.
    if (*timer && (*timer)->isActive()) ++running;
  }
  return running;
}

}  // namespace kelvo::classroom
