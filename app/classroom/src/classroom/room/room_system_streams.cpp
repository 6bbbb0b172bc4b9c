// The room's streams, users, devices, mutes, screen sharing and host commands.
#include "classroom/interactive/interactive_enums.h"
#include "classroom/models/cached_settings.h"
#include "classroom/room/room_system.h"
#include "core/log/log.h"
#include "core/services/clock.h"
#include "core/views/toast.h"

#include <algorithm>

namespace kelvo::classroom {

namespace {

// Turns user contexts, engine events, host commands and the teacher's own actions into changes of
// the observable streams and users, and passes them on to the engine, the listeners and the
// signalling client. Stream models are immutable: a change copies the model and sets the copy in
// its observable. A remote camera is one observable held by both its user's list and the tile
// list, while the share has a single slot for own and remote shares. When users come, change or
// leave, the merge task and the video profile follow last, since both depend on the updated lists.
const QString tag = QStringLiteral("[RoomSystem] ");
constexpr std::chrono::milliseconds unmuteAnnounceDelay{1150};

QString flag(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }

QString nowMillis() { return QString::number(Clock::instance().msecsSinceEpoch()); }

// "meeting_" + the user id as a number + "_" + now in milliseconds.
QString newStreamName(const QString& userId) {
  bool numeric = false;
  const qlonglong id = userId.toLongLong(&numeric);
  // User id "42" at 1700000000000 gives "meeting_42_1700000000000". Leading zeros are lost through
  // the number, so "0042" gives the same name; an id that is no number, or too large for 64 bits,
  // is used as it stands.
  return QStringLiteral("meeting_") + (numeric ? QString::number(id) : userId) + QLatin1Char('_') + nowMillis();
}

enum class MuteChange { muteMic, unmuteMic, muteCamera, unmuteCamera };

// Splits the type into a microphone and a camera flag, changes one and joins them again, so the
// other is kept. From audioAndVideo, muteMic gives videoOnly, a following muteCamera gives
// noneAudioNorVideo, and unmuteMic then gives audioOnly. Repeating a change has no effect.
StreamType afterMuteChange(StreamType type, MuteChange change) {
  bool audio = type == StreamType::audioAndVideo || type == StreamType::audioOnly;
  bool video = type == StreamType::audioAndVideo || type == StreamType::videoOnly;
  switch (change) {
    case MuteChange::muteMic: audio = false; break;
    case MuteChange::unmuteMic: audio = true; break;
    case MuteChange::muteCamera: video = false; break;
    case MuteChange::unmuteCamera: video = true; break;
  }
  if (audio && video) return StreamType::audioAndVideo;
  if (audio) return StreamType::audioOnly;
  if (video) return StreamType::videoOnly;
  return StreamType::noneAudioNorVideo;
}

// Copies instead of editing, so whoever still holds the old pointer keeps a consistent model. The
// stream must not be null.
StreamPtr changed(const StreamPtr& stream, const std::function<void(StreamModel&)>& change) {
  StreamModel copy = *stream;
  change(copy);
  return std::make_shared<const StreamModel>(std::move(copy));
}

// A null stream matches nothing. User and name must both agree, so one user's update cannot clear
// another user's stream.
bool sameStream(const StreamPtr& stream, const QString& userId, const QString& streamName) {
  return stream && stream->userId == userId && stream->streamName == streamName;
}

}  // namespace

// --- Own camera and preview ---------------------------------------------------

void RoomSystem::makeLocalCameraStream() {
  // The name is made once and then kept in the room model, so a stream made again for the same
  // model goes by the same name.
  if (!_roomModel->cameraStreamName) _roomModel->cameraStreamName = newStreamName(_roomModel->userId);
  StreamModel stream;
  stream.userId = _roomModel->userId;
  stream.nickname = _roomModel->nickname;
  stream.streamName = *_roomModel->cameraStreamName;
  stream.createTime = nowMillis();
  stream.clientRole = ClientRole::compere;
  stream.relaySN = QString();
  stream.streamMode = StreamMode::camera;
  // Made again after a lost connection: it carries the mutes the teacher
  // chose before the loss, so that neither the bar nor the others ever see a
  // microphone or camera open that the teacher closed.
  stream.streamType = StreamType::audioAndVideo;
  if (_isMuteLocalAudioStream) stream.streamType = afterMuteChange(stream.streamType, MuteChange::muteMic);
  if (_isMuteLocalVideoStream) stream.streamType = afterMuteChange(stream.streamType, MuteChange::muteCamera);
  _localCameraStream->set(std::make_shared<const StreamModel>(std::move(stream)));
}

void RoomSystem::addLocalCameraStream() {
  logI(tag, QStringLiteral("addLocalCameraStream, isAddLocalCameraStream: ") + flag(_isAddLocalCameraStream) +
                QStringLiteral(" isReconnecting: ") + flag(_isReconnecting));
  if (_isAddLocalCameraStream || !_roomModel) return;
  _isAddLocalCameraStream = true;
  if (!_localCameraStream->value()) {
    makeLocalCameraStream();
    _cameraStreams.insert(0, _localCameraStream);
  }
  logI(tag, QStringLiteral("addLocalCameraStream, userId: ") + _roomModel->userId + QStringLiteral(" streamName: ") +
                _localCameraStream->value()->streamName);
  setupLocalVideo();
  _rtcSystem.setClientRoleBroadcaster();
  // While rejoining the stream is set up again without this event, so listeners do not hear of a
  // second publication.
  if (!_isReconnecting) emitEvent(RoomSystemListenerType::onLocalCameraStreamPushSuccess, _localCameraStream->value());
}

// Does nothing without an own stream, so a second call neither reaches the engine nor emits the
// event again.
void RoomSystem::removeLocalCameraStream() {
  const StreamPtr own = _localCameraStream->value();
  if (!own) return;
  logI(tag, QStringLiteral("removeLocalCameraStream, userId: ") + own->userId + QStringLiteral(" streamName: ") +
                own->streamName);
  const QString streamName = _roomModel->cameraStreamName.value_or(own->streamName);
  logI(tag, QStringLiteral("removeLocalCameraCanvas, userId: ") + _roomModel->userId + QStringLiteral(" streamName: ") +
                streamName);
  _rtcSystem.removeLocalVideo(_roomModel->userId, streamName);
  _rtcSystem.setClientRoleAudience();
  // Taken off the list before its value is cleared; otherwise readers of the list, mergeTaskInput
  // among them, could meet an entry with a null stream. The observable itself lives on and is
  // filled again by the next makeLocalCameraStream.
  _cameraStreams.remove(_localCameraStream);
  _localCameraStream->set(nullptr);
  _isAddLocalCameraStream = false;
  emitEvent(RoomSystemListenerType::onLocalCameraStreamDidRemove);
}

void RoomSystem::startPreview() {
  logI(tag, QStringLiteral("start preview"));
  if (!_roomModel) return;
  _isPreviewing = true;
  setupLocalVideo();
  _rtcSystem.startPreview();
}

void RoomSystem::stopPreview() {
  logI(tag, QStringLiteral("stop preview"));
  _rtcSystem.stopPreview();
  // A stop during a reconnection leaves the flag set, so it still tells that the preview was on
  // before the loss.
  if (!_isReconnecting) _isPreviewing = false;
}

void RoomSystem::switchCamera() {
  logI(tag, QStringLiteral("switchCamera"));
  _rtcSystem.switchCamera();
}

// Reads the room model unchecked; addLocalCameraStream and startPreview test it first. A preview
// may start before the camera is published, hence the stream is made here when there is none.
void RoomSystem::setupLocalVideo() {
  logI(tag, QStringLiteral("setupLocalVideo"));
  if (!_localCameraStream->value()) makeLocalCameraStream();
  setupLocalVideoProfile();
  // A stream kept from a room that was never left carries its own name.
  const QString streamName = _roomModel->cameraStreamName.value_or(_localCameraStream->value()->streamName);
  _rtcSystem.setupLocalVideo(_roomModel->userId, streamName);
}

// Lowers the own picture as the room fills. Alone, the teacher gets the profile from the debug
// settings, or the default if that index names none; with 1 or 2 remote users it is 360P, from 3
// on 240P_4. A share, own or remote, means 240P_4 even with nobody else in the room. Must be
// called again after the user list or the share slot changes.
void RoomSystem::setupLocalVideoProfile() {
  if (!_didLoadRtcEngine) return;
  const std::size_t others = _remoteUsers.size();
  VideoProfileEnum profile;
  if (_shareStream.value() || others >= 3) {
    profile = VideoProfileEnum::profile_240P_4;
  } else if (others >= 1) {
    profile = VideoProfileEnum::profile_360P;
  } else {
    profile = enumFromIndex<VideoProfileEnum>(cachedSettings().debugParam.videoProfile)
                  .value_or(VideoProfileEnum::profile_DEFAULT);
  }
  _rtcSystem.setupLocalVideoProfile(profile);
}

// --- Mutes ---------------------------------------------------------------------

QFuture<void> RoomSystem::muteLocalAudioStream(bool mute) {
  // Before the engine has loaded the request is dropped: the mute flag stays as it was and the
  // caller gets a finished future.
  if (!_didLoadRtcEngine) return QtFuture::makeReadyFuture();
  logI(tag, QStringLiteral("muteLocalAudioStream, isMute: ") + flag(mute));
  _isMuteLocalAudioStream = mute;
  // Runs on this object's thread once the engine has answered. If the engine's future fails, this
  // step is skipped and the failure passes to the returned future.
  return _rtcSystem.muteLocalAudioStream(mute).then(this, [this, mute](const toolkit::EncodableValue&) {
    // Looked up now, not when the call was made, because the own stream may have been removed or
    // made again in the meantime.
    if (const StreamPtr own = _localCameraStream->value()) {
      _localCameraStream->set(changed(own, [mute](StreamModel& stream) {
        stream.streamType = afterMuteChange(stream.streamType, mute ? MuteChange::muteMic : MuteChange::unmuteMic);
      }));
    }
    updateUserStreamContext();
    updateMergeStreamTask();
  });
}

QFuture<void> RoomSystem::muteLocalVideoStream(bool mute) {
  logI(tag, QStringLiteral("muteLocalVideoStream, isMute: ") + flag(mute));
  // Set before the engine answers, and even before it has loaded; makeLocalCameraStream reads it,
  // so a stream made later starts with the camera closed.
  _isMuteLocalVideoStream = mute;
  return _rtcSystem.muteLocalVideoStream(mute).then(this, [this, mute](const toolkit::EncodableValue&) {
    if (const StreamPtr own = _localCameraStream->value()) {
      _localCameraStream->set(changed(own, [mute](StreamModel& stream) {
        stream.streamType =
            afterMuteChange(stream.streamType, mute ? MuteChange::muteCamera : MuteChange::unmuteCamera);
      }));
    }
    // Captures no stream: it sends whatever holds when it runs. If the teacher mutes again during
    // the delay, the late announcement therefore carries the closed camera, not the open one.
    const auto announce = [this] {
      updateUserStreamContext();
      updateMergeStreamTask();
    };
    if (mute) {
      announce();
      return;
    }
    // The others see the camera again only once its first pictures are out.
    _unmuteTimer = Clock::instance().createTimer();
    // The new timer has replaced a pending one, so of two unmutes 500 ms apart only the second
    // announces, 1150 ms after it.
    _unmuteTimer->setSingleShot(true);
    _unmuteTimer->setCallback(announce);
    _unmuteTimer->start(unmuteAnnounceDelay);
  });
}

void RoomSystem::updateUserStreamContext() {
  // Until the user is a broadcaster nothing is sent; the change stays in the local stream model.
  if (_isBroadcaster) sendUserStreamContext(true);
}

void RoomSystem::sendUserStreamContext(bool withShare) {
  if (!_socketSystem) return;
  // Keeps the share alive while the raw pointer is in use below. With withShare false the share is
  // left out even if the slot holds one.
  const StreamPtr share = withShare ? _shareStream.value() : nullptr;
  _socketSystem->sendUserStreamContext(_localCameraStream->value().get(), share.get());
}

// --- Remote streams and users ---------------------------------------------------

void RoomSystem::addRemoteStream(const StreamPtr& stream) {
  // Only the engine request is skipped here. The callers list the stream and emit its event
  // whether or not it was requested.
  if (!_didLoadRtcEngine || !stream || stream->userId.isEmpty() || stream->streamName.isEmpty()) return;
  logI(tag, QStringLiteral("addRemoteStream, userId: ") + stream->userId + QStringLiteral(" streamName: ") +
                stream->streamName);
  _rtcSystem.addRemoteStream(*stream);
}

void RoomSystem::removeRemoteStream(const StreamPtr& stream) {
  if (!stream) return;
  logI(tag, QStringLiteral("removeRemoteStream, userId: ") + stream->userId + QStringLiteral(" streamName: ") +
                stream->streamName);
  _rtcSystem.removeRemoteStream(stream.get());
}

void RoomSystem::placeCameraStream(const StreamRef& stream) {
  // Another compere's camera goes right after the own tile, never over it.
  if (stream->value()->clientRole == ClientRole::compere) {
    // The minimum keeps the position inside the list: an empty list gives 0, a longer one 1. With
    // own and A listed, a new compere B gives own, B, A. The stream's value must not be null.
    _cameraStreams.insert(std::min<std::size_t>(1, _cameraStreams.size()), stream);
  } else {
    _cameraStreams.add(stream);
  }
}

// The share slot may hold another user's share, so owning it has to be checked by user id. False
// for an empty slot or without a room.
bool RoomSystem::isOwnShare(const StreamPtr& stream) const {
  return stream && _roomModel && stream->userId == _roomModel->userId;
}

// Returns a shared reference, so the user found outlives its removal from the list; null when
// nobody matches.
RoomUserRef RoomSystem::findUser(const QString& userId) const {
  for (const RoomUserRef& user : _remoteUsers.value()) {
    if (user->value() && user->value()->userId == userId) return user;
  }
  return nullptr;
}

// Asked only for users not yet in the list, so known users are still updated when the room is
// full. With 999 remote users one more is let in, with 1000 the next is refused. The room model
// must be set.
std::optional<QString> RoomSystem::remoteUserRefusal(const QString& userId) const {
  if (userId == _roomModel->userId) return QStringLiteral("it is the own user id");
  if (_remoteUsers.size() >= maxRemoteUsers) {
    return QStringLiteral("the room is full (%1 remote users)").arg(maxRemoteUsers);
  }
  return std::nullopt;
}

void RoomSystem::onUserContext(const RoomUserPtr& user) {
  if (!user || !_roomModel) return;
  if (const RoomUserRef known = findUser(user->userId)) {
    // The known user's model is edited in place and neither its observable nor the user list is
    // set; the changes show through the stream observables, the camera list and the stream events.
    onKnownUserContext(*known->value(), *user);
  } else if (const auto refusal = remoteUserRefusal(user->userId)) {
    logW(tag, QStringLiteral("context of user ") + user->userId + QStringLiteral(" refused: ") + *refusal);
    // A refused user changed nothing, so the merge task and the profile are left alone.
    return;
  } else {
    // Listed and announced before the streams, so listeners know the user when onNewRemoteStream
    // arrives.
    _remoteUsers.add(std::make_shared<ObservableRoomUser>(user));
    emitEvent(RoomSystemListenerType::onRemoteUserJoin, user);
    for (const StreamRef& stream : user->streams) {
      const StreamPtr value = stream->value();
      if (value->streamMode != StreamMode::camera) {
        // The first share keeps the slot. A further one is still requested from the engine and
        // announced below, but does not replace the one in the slot.
        if (!_shareStream.value()) _shareStream.set(value);
      } else {
        // The same observable goes into the camera list, so a later set is seen there and in the
        // user's own list.
        placeCameraStream(stream);
      }
      addRemoteStream(value);
      emitEvent(RoomSystemListenerType::onNewRemoteStream, value);
    }
  }
  updateMergeStreamTask();
  setupLocalVideoProfile();
}

// Brings the known user in line with the new context, matching streams by name alone. With a and b
// known and b and c listed, a is removed, b refreshed and c added. An update without streams
// removes them all, but the user stays in the room.
void RoomSystem::onKnownUserContext(RoomUserModel& known, const RoomUserModel& update) {
  const auto listed = [&update](const QString& name) {
    return std::any_of(update.streams.begin(), update.streams.end(),
                       [&name](const StreamRef& s) { return s->value()->streamName == name; });
  };
  // Streams the context no longer lists.
  const std::vector<StreamRef> before = known.streams;
  // Walks a copy, because known.streams is erased from inside the loop.
  for (const StreamRef& stream : before) {
    const StreamPtr value = stream->value();
    if (listed(value->streamName)) continue;
    removeRemoteStream(value);
    std::erase(known.streams, stream);
    if (value->streamMode != StreamMode::camera) {
      // Cleared only if the slot holds this very stream; another share stays.
      if (sameStream(_shareStream.value(), value->userId, value->streamName)) _shareStream.set(nullptr);
    } else {
      _cameraStreams.removeWhere([&](const StreamRef& entry) {
        return sameStream(entry->value(), value->userId, value->streamName);
      });
    }
    emitEvent(RoomSystemListenerType::onRemoveRemoteStream, value);
  }
  // Streams the context lists: known ones refreshed, new ones added.
  for (const StreamRef& incoming : update.streams) {
    const StreamPtr fresh = incoming->value();
    const auto match = std::find_if(known.streams.begin(), known.streams.end(), [&fresh](const StreamRef& s) {
      return s->value()->streamName == fresh->streamName;
    });
    if (match != known.streams.end()) {
      const StreamRef existing = *match;
      const StreamPtr previous = existing->value();
      // Starts from the previous model and takes over four fields, so the texture and statistics
      // gathered so far are kept; the incoming model would replace them.
      const StreamPtr refreshed = changed(previous, [&fresh](StreamModel& stream) {
        stream.streamName = fresh->streamName;
        stream.streamMode = fresh->streamMode;
        stream.streamType = fresh->streamType;
        stream.relaySN = fresh->relaySN;
      });
      existing->set(refreshed);
      // The share slot is an observable of its own and needs its own update, whereas a camera tile
      // shares the one just set. The previous name and mode are compared, since the slot still
      // holds the old model.
      if (previous->streamMode != StreamMode::camera &&
          sameStream(_shareStream.value(), previous->userId, previous->streamName)) {
        _shareStream.set(refreshed);
      }
      // A refreshed stream is already known to the engine and the listeners, so it is neither
      // requested nor announced again.
      continue;
    }
    if (fresh->streamMode != StreamMode::camera) {
      // Removals ran first, so if this user's old share left the slot, a share under a new name
      // can take it within the same context.
      if (!_shareStream.value()) _shareStream.set(fresh);
    } else {
      placeCameraStream(incoming);
    }
    known.streams.push_back(incoming);
    addRemoteStream(fresh);
    emitEvent(RoomSystemListenerType::onNewRemoteStream, fresh);
  }
}

// Leaves in the reverse order of joining: the streams go first, each with its event, then the
// user. An unknown id changes nothing and emits nothing.
void RoomSystem::onUserLeave(const QString& userId) {
  const RoomUserRef user = findUser(userId);
  if (!user) return;
  for (const StreamRef& stream : user->value()->streams) {
    const StreamPtr value = stream->value();
    if (value->streamMode == StreamMode::camera) {
      _cameraStreams.removeWhere([&](const StreamRef& entry) {
        return sameStream(entry->value(), value->userId, value->streamName);
      });
      removeRemoteStream(value);
    } else {
      removeRemoteStream(value);
      if (sameStream(_shareStream.value(), value->userId, value->streamName)) _shareStream.set(nullptr);
    }
    emitEvent(RoomSystemListenerType::onRemoveRemoteStream, value);
  }
  _remoteUsers.remove(user);
  // The user is off the list by now; the local reference keeps it alive for the event.
  emitEvent(RoomSystemListenerType::onRemoteUserLeave, user);
  updateMergeStreamTask();
  // Fewer users can raise the own picture again: from 3 remote users down to 2 goes from 240P_4 to
  // 360P.
  setupLocalVideoProfile();
}

// --- Textures, statistics and relay ids -------------------------------------------

void RoomSystem::bindToStream(const QString& uid, const QString& streamName, bool matchUserOnly,
                              const std::function<void(StreamModel&)>& change) {
  // The share slot is tried first, by name in both modes, then the cameras in list order. If
  // nothing fits, the change is dropped.
  ObservableStream* target = nullptr;
  if (_shareStream.value() && _shareStream.value()->streamName == streamName) {
    target = &_shareStream;
  } else {
    for (const StreamRef& entry : _cameraStreams.value()) {
      const StreamPtr value = entry->value();
      // Matching by user takes that user's first camera and ignores the name passed in.
      if (value && (matchUserOnly ? value->userId == uid : value->streamName == streamName)) {
        target = entry.get();
        break;
      }
    }
  }
  if (!target) return;
  const StreamPtr updated = changed(target->value(), change);
  target->set(updated);
  // The user's own list holds the same stream: it sees the change too.
  if (const RoomUserRef user = findUser(updated->userId)) {
    for (const StreamRef& stream : user->value()->streams) {
      // For a share this is a separate observable from the slot, so without this step the user's
      // list would keep the old model. The name comes from the updated stream, since a match by
      // user may have been made with a different one.
      if (stream->value()->streamName == updated->streamName) stream->set(updated);
    }
  }
}

void RoomSystem::onTexture(const TextureModel& texture, bool extraStream) {
  // A share frame that arrives after sharing has stopped is dropped, so it cannot announce the
  // share again.
  if (!_roomModel || (extraStream && !_isScreenSharing.value())) return;
  const QString uid = texture.uid.value_or(QString());
  const QString streamName = texture.streamName.value_or(QString());
  const auto withTexture = [&texture](StreamModel& stream) { stream.texture = texture; };
  if (uid == _roomModel->userId) {
    // For the own user, each name other than the camera's counts as the share. As long as no
    // camera name exists the comparison is false and the share slot is chosen.
    ObservableStream& target = streamName == _roomModel->cameraStreamName ? *_localCameraStream : _shareStream;
    if (target.value()) target.set(changed(target.value(), withTexture));
  } else {
    bindToStream(uid, streamName, false, withTexture);
  }
  if (!extraStream) return;
  // The own share's first frame: it is shown now.
  emitEvent(RoomSystemListenerType::onStartScreenSharing, _shareStream.value());
  // The signalling context first lists the share here, as startScreenSharing sends none. It is
  // sent directly, without the broadcaster check of updateUserStreamContext.
  sendUserStreamContext(true);
  updateMergeStreamTask();
}

void RoomSystem::onStats(StatsModel stats, bool local) {
  if (!_roomModel) return;
  // Local statistics may come without ids. Blank ones are filled with the own user and camera
  // name, so they land on the own camera instead of falling through to the share.
  if (local && stats.uid.value_or(QString()).isEmpty()) stats.uid = _roomModel->userId;
  if (local && stats.streamName.value_or(QString()).isEmpty()) stats.streamName = _roomModel->cameraStreamName;
  const QString uid = stats.uid.value_or(QString());
  const QString streamName = stats.streamName.value_or(QString());
  const auto withStats = [&stats](StreamModel& stream) { stream.stats = stats; };
  if (uid == _roomModel->userId) {
    const StreamPtr own = _localCameraStream->value();
    ObservableStream& target = own && own->streamName == streamName ? *_localCameraStream : _shareStream;
    if (target.value()) target.set(changed(target.value(), withStats));
    return;
  }
  // Statistics match a user: a share by its name, else the user's first camera.
  if (_shareStream.value() && _shareStream.value()->streamName == streamName) {
    bindToStream(uid, streamName, false, withStats);
  } else {
    bindToStream(uid, streamName, true, withStats);
  }
}

void RoomSystem::onRelay(const RelayModel& relay) {
  if (!_roomModel || relay.uid != _roomModel->userId) return;
  const QString streamName = relay.streamName.value_or(QString());
  const StreamPtr own = _localCameraStream->value();
  // A relay event that gives the own user id as stream name counts as the camera's too; other
  // names go to the share slot.
  const bool camera = (own && own->streamName == streamName) || streamName == _roomModel->userId;
  ObservableStream& target = camera ? *_localCameraStream : _shareStream;
  if (!target.value()) return;
  target.set(changed(target.value(), [&relay](StreamModel& stream) { stream.relaySN = relay.relaySN; }));
}

// --- Screen sharing ----------------------------------------------------------------

void RoomSystem::startScreenSharing(const std::optional<ShareItemModel>& item) {
  if (!item) {
    logW(tag, QStringLiteral("startScreenSharing refused: no screen or window chosen"));
    return;
  }
  // A running share blocks a second one, except during a reconnection: there the flag is still
  // true from before the loss and the share has to be started again.
  if (!_roomModel || (_isScreenSharing.value() && !_isReconnecting)) return;
  _shareItem = item;
  _isScreenSharing.set(true);
  // Made once and reused, so a share started again under the same room model keeps its name, such
  // as "meeting_42_1700000000000_share".
  if (!_roomModel->shareStreamName) {
    _roomModel->shareStreamName = newStreamName(_roomModel->userId) + QStringLiteral("_share");
  }
  StreamModel share;
  share.userId = _roomModel->userId;
  share.nickname = _roomModel->nickname;
  share.streamName = *_roomModel->shareStreamName;
  share.createTime = nowMillis();
  share.relaySN = QString();
  share.streamMode = StreamMode::screen;
  share.streamType = StreamType::videoOnly;
  // Set before the profile is chosen, because a filled share slot is what brings the camera down
  // to 240P_4.
  _shareStream.set(std::make_shared<const StreamModel>(share));
  setupLocalVideoProfile();
  _rtcSystem.startScreenSharing(share, item);
  // A new share starts without filling the canvas; one started again while rejoining keeps the
  // teacher's choice.
  if (!_isReconnecting) {
    _isEnterFullScreen = false;
    updateMergeStreamTask();
  }
  logI(tag, QStringLiteral("startScreenSharing, userId: ") + share.userId + QStringLiteral(", streamName: ") +
                share.streamName + QStringLiteral(", streamMode: ") + printed(share.streamMode));
}

void RoomSystem::replaceScreenSharing(const ShareItemModel& item) {
  if (!_isScreenSharing.value() || !_shareStream.value()) return;
  logI(tag, QStringLiteral("replaceScreenSharing"));
  _shareItem = item;
  // Only the source changes. The stream and its name stay, so neither a new context nor a merge
  // task is sent.
  _rtcSystem.resetScreenSharingSource(*_shareStream.value(), item);
}

void RoomSystem::stopScreenSharing() {
  if (!_isScreenSharing.value()) return;
  // If the slot holds another user's share, the engine gets null and the slot is left as it is.
  const StreamPtr share = isOwnShare(_shareStream.value()) ? _shareStream.value() : nullptr;
  logI(tag, QStringLiteral("stopScreenSharing, userId: ") + (share ? share->userId : QString()) +
                QStringLiteral(", streamName: ") + (share ? share->streamName : QString()));
  _rtcSystem.stopScreenSharing(share.get());
  if (share) _shareStream.set(nullptr);
  // During a reconnection the sharing flag stays true and nothing is announced, so the share still
  // counts as running and startScreenSharing may start it again.
  if (_isReconnecting) return;
  _isScreenSharing.set(false);
  setupLocalVideoProfile();
  updateMergeStreamTask();
  emitEvent(RoomSystemListenerType::onStopScreenSharing);
  // Sent without a share even if the slot holds another user's, so the others see that the own one
  // has ended.
  sendUserStreamContext(false);
}

void RoomSystem::getScreenList() {
  logI(tag, QStringLiteral("getScreenList"));
  _rtcSystem.getScreenList();
}

void RoomSystem::getWindowList() {
  logI(tag, QStringLiteral("getWindowList"));
  _rtcSystem.getWindowList();
}

void RoomSystem::clearScreenList() {
  logD(tag, QStringLiteral("clearScreenList"));
  _rtcSystem.clearScreenList();
}

void RoomSystem::clearWindowList() {
  logD(tag, QStringLiteral("clearWindowList"));
  _rtcSystem.clearWindowList();
}

void RoomSystem::setEnterFullScreen(bool fullScreen) {
  _isEnterFullScreen = fullScreen;
  // The flag reaches the merge task as shareFillsCanvas. When the class is not live nothing is
  // sent now, and the next task picks it up.
  updateMergeStreamTask();
}

void RoomSystem::onExtraStreamEvent(const ExtraStreamEventModel& event) {
  // A missing or unknown event number gives no kind, and the event is ignored.
  const auto kind = event.event ? enumFromIndex<ExtraStreamEventEnum>(*event.event) : std::nullopt;
  if (kind == ExtraStreamEventEnum::windowNotExist) {
    // Stopping comes first, so outside a reconnection listeners get onStopScreenSharing before
    // they learn that the window is gone.
    stopScreenSharing();
    emitEvent(RoomSystemListenerType::onShareWindowNotExist, event);
  } else if (kind == ExtraStreamEventEnum::windowIsHidden) {
    // A hidden window does not end the share; the teacher is only asked to bring it to the front.
    Toast::show(QStringLiteral("共享已暂停，请将您共享的窗口置于最上方"));
  }
}

// --- Devices -------------------------------------------------------------------------

QFuture<std::vector<DeviceInfoModel>> RoomSystem::getVideoDeviceList() {
  logI(tag, QStringLiteral("getVideoDeviceList"));
  // The observable list is set before the returned future finishes, so a caller that continues on
  // it finds both in step.
  return _rtcSystem.getVideoDeviceList().then(this, [this](const std::vector<DeviceInfoModel>& devices) {
    _videoDeviceList.set(devices);
    return devices;
  });
}

QFuture<std::vector<DeviceInfoModel>> RoomSystem::getAudioDeviceList(AudioDeviceType type) {
  logI(tag, QStringLiteral("getAudioDeviceList=") + printed(type));
  // Types other than device_Input fill the output list. It is set before the returned future
  // finishes.
  return _rtcSystem.getAudioDeviceList(type).then(this, [this, type](const std::vector<DeviceInfoModel>& devices) {
    (type == AudioDeviceType::device_Input ? _audioInputDeviceList : _audioOutputDeviceList).set(devices);
    return devices;
  });
}

void RoomSystem::setVideoDevice(const QString& deviceId) {
  logI(tag, QStringLiteral("setVideoDevice, deviceId: ") + deviceId);
  _rtcSystem.setVideoDevice(deviceId);
}

void RoomSystem::setAudioDevice(AudioDeviceType type, const QString& deviceId) {
  logI(tag, QStringLiteral("setAudioDevice, deviceType: ") + printed(type) + QStringLiteral(", deviceId: ") + deviceId);
  // Only the engine is told; the selected device ids are not changed here.
  _rtcSystem.setAudioDevice(type, deviceId);
}

QFuture<toolkit::EncodableValue> RoomSystem::setEnableSpeakerphone(bool enable) {
  logI(tag, QStringLiteral("setEnableSpeakerphone, isEnable: ") + flag(enable));
  _isSpeakerphoneEnabled = enable;
  return _rtcSystem.setEnableSpeakerphone(enable);
}

void RoomSystem::tellDeviceListener(DeviceListenerType type, const DeviceEventPayload& payload) {
  if (_deviceListener) _deviceListener(type, payload);
}

void RoomSystem::onAudioDeviceStateChanged(const HardwareDeviceModel& device) {
  const QString id = device.deviceId.value_or(QString());
  // In state 1 a device that was selected gives way to the default id: type 0 is compared with the
  // input choice, type 1 with the output choice. This happens before the listener is told, so it
  // already reads the new selection.
  if (device.state == 1) {
    if (device.deviceType == 0 && id == selectedInputAudioDeviceId) selectedInputAudioDeviceId = audioDeviceDefaultId;
    if (device.deviceType == 1 && id == selectedOutputAudioDeviceId) selectedOutputAudioDeviceId = audioDeviceDefaultId;
  }
  logI(tag, QStringLiteral("_rtcOnAudioDeviceStateChanged:") + id);
  tellDeviceListener(DeviceListenerType::audioDeviceListRefresh, device);
}

void RoomSystem::onAudioDefaultDeviceChanged(const HardwareDeviceModel& device) {
  logI(tag, QStringLiteral("_rtcOnAudioDefaultDeviceChanged:") + QString::number(device.deviceType.value_or(-1)) +
                QStringLiteral(",0"));
  // Only type 0 goes on; a missing type, logged as -1, stops here as well.
  if (device.deviceType != 0) return;
  const QString id = device.deviceId.value_or(QString());
  // Fetched anew because the event brings only a hardware model, while audioDeviceInputChange
  // carries a DeviceInfoModel. This also refreshes the observable input list.
  getAudioDeviceList(AudioDeviceType::device_Input).then(this, [this, id](const std::vector<DeviceInfoModel>& list) {
    const auto found =
        std::find_if(list.begin(), list.end(), [&id](const DeviceInfoModel& d) { return d.deviceId == id; });
    // If the new default is not in the fetched list, the listener is not told.
    if (found != list.end()) tellDeviceListener(DeviceListenerType::audioDeviceInputChange, *found);
  });
}

void RoomSystem::onVideoDeviceStateChanged(const HardwareDeviceModel& device) {
  logI(tag, QStringLiteral("_rtcOnVideoDeviceStateChanged:") + device.deviceId.value_or(QString()));
  tellDeviceListener(DeviceListenerType::videoDeviceListRefresh, device);
}

// --- Host commands ---------------------------------------------------------------------

void RoomSystem::onHostCommand(SocketListenerType command) {
  // Each command acts first and then emits its event. The event goes out even if there was nothing
  // to stop, for instance when no share was running.
  switch (command) {
    case SocketListenerType::onStopUserShare:
      stopScreenSharing();
      emitEvent(RoomSystemListenerType::onStopUserShare);
      break;
    case SocketListenerType::onStopUserMic:
      // The returned future is not awaited, so listeners may get the event before the engine has
      // answered and the stream type has changed.
      muteLocalAudioStream(true);
      emitEvent(RoomSystemListenerType::onStopUserMic);
      break;
    case SocketListenerType::onStopUserCamera:
      muteLocalVideoStream(true);
      stopPreview();
      emitEvent(RoomSystemListenerType::onStopUserCamera);
      break;
    case SocketListenerType::onUserKickout:
      // The room is torn down before listeners hear of the kickout, so they must not count on a
      // running connection in that event.
      leaveRoom();
      emitEvent(RoomSystemListenerType::onUserKickout);
      break;
    default: break;
  }
}

void RoomSystem::stopUserMic(const QString& userId) {
  logI(tag, QStringLiteral("stopUserMic, userId: ") + userId);
  // Without a signalling client the command is dropped after the log line and not sent later; the
  // other commands to a single user work the same way.
  if (_socketSystem) _socketSystem->stopUserMic(userId);
}

void RoomSystem::stopUserCamera(const QString& userId) {
  logI(tag, QStringLiteral("stopUserCamera, userId: ") + userId);
  if (_socketSystem) _socketSystem->stopUserCamera(userId);
}

void RoomSystem::stopUserShare(const QString& userId) {
  logI(tag, QStringLiteral("stopUserShare, userId: ") + userId);
  if (_socketSystem) _socketSystem->stopUserShare(userId);
}

void RoomSystem::kickoutUser(const QString& userId) {
  logI(tag, QStringLiteral("kickoutUser, userId: ") + userId);
  if (_socketSystem) _socketSystem->kickoutUser(userId);
}

void RoomSystem::muteAllRoomAudio(bool mute) {
  if (!_roomModel) return;
  // Set before the client is called, since updateRoomInfo is given no value. Without a client the
  // flag still changes locally.
  _roomModel->roomInfo->allAudioMute.set(mute);
  if (_socketSystem) _socketSystem->updateRoomInfo();
}

}  // namespace kelvo::classroom
