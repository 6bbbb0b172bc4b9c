/*
 * Drives the engine through _plugin and turns the events it sends back into typed payloads for a
 * single listener. prepare registers for events and leaveRoom ends that; loadEngine stores the
 * room and user ids that the join and leave calls log, so it comes before them. Commands go
 * straight to the plugin, while events pass through onInteractiveEvent and handleEvent to forward.
 * _isPreviewing and _videoProfile remember what was last asked of the engine, so that repeated
 * requests are dropped, and they have to be cleared when the engine loses that state.
 */
#include "classroom/rtc/rtc_system.h"

#include "classroom/models/cached_settings.h"
#include "classroom/models/payload_reader.h"
#include "classroom/rtc/encoder_settings.h"
#include "classroom/rtc/rtc_key.h"
#include "core/log/log.h"
#include "core/net/address_log_form.h"
#include "core/services/app_config.h"
#include "core/services/clock.h"

namespace kelvo::classroom {

using toolkit::EncodableMap;
using toolkit::EncodableValue;

namespace {

const QString tag = QStringLiteral("[RtcSystem] ");

QString flag(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }
QString shown(const EncodableValue& value) { return QString::fromStdString(toolkit::ToDebugString(value)); }

// Runs as the continuation of both device queries. An empty list gives an empty vector; a reply of
// another type throws, and the error ends up in the future that the caller holds.
std::vector<DeviceInfoModel> parseDeviceList(const EncodableValue& reply) {
  logD(tag, QStringLiteral("getDeviceList params: ") + shown(reply));
  const auto* list = reply.GetIf<toolkit::EncodableList>();
  if (!list) throw PayloadError("the device list is not a list");
  std::vector<DeviceInfoModel> devices;
  for (const EncodableValue& item : *list) devices.push_back(DeviceInfoModel::fromJson(item));
  return devices;
}

StreamSourceTypeEnum sourceTypeOf(const ShareItemModel& item) {
  return item.streamMode == StreamMode::window ? StreamSourceTypeEnum::window : StreamSourceTypeEnum::screen;
}

// startScreenSharing uses the result for its log line only; the capture call does not receive it.
MediaTypeEnum mediaTypeOf(StreamType type) {
  switch (type) {
    case StreamType::audioAndVideo: return MediaTypeEnum::audioAndVideo;
    case StreamType::audioOnly: return MediaTypeEnum::audioOnly;
    case StreamType::videoOnly: return MediaTypeEnum::videoOnly;
    case StreamType::noneAudioNorVideo: break;
  }
  return MediaTypeEnum::none;
}

// A channel integer as the codec sends it: 32-bit when it fits.
EncodableValue integer(qint64 value) {
  // The two widths are different types inside an EncodableValue, so the choice shows on the
  // receiving side: 2147483647 still goes as 32-bit, 2147483648 as 64-bit.
  if (value >= INT32_MIN && value <= INT32_MAX) return int32_t(value);
  return int64_t(value);
}

// Returns a reference into params, so the result must not outlive it. The throw is caught in
// onInteractiveEvent, which drops the event.
const toolkit::EncodableList& listOf(const EncodableValue& params) {
  const auto* list = params.GetIf<toolkit::EncodableList>();
  if (!list) throw PayloadError("the list event's parameters are not a list");
  return *list;
}

}  // namespace

// Constructed on first use. Construction does not register for events; that waits for prepare.
RtcSystem& RtcSystem::instance() {
  static RtcSystem system;
  return system;
}

// Pairs with leaveRoom, which removes the listener, so entering another room after that needs a
// new call here.
void RtcSystem::prepare() { _plugin.addListener(this); }

void RtcSystem::loadEngine(const RoomModel& room) {
  // Stored first because the signature below and the later join, leave and destroy log lines read
  // these members.
  _roomId = room.roomId;
  _userId = room.userId;
  const CacheModel cache = cachedSettings();
  // The names are made once and then kept, so a later load in this process pushes under the same
  // names.
  if (cache.debugParam.enablePushRTMP && !_pushSessions) {
    const QString stem = QStringLiteral("SessionId_") + room.roomId + QLatin1Char('_') + room.userId;
    const QString now = QString::number(Clock::instance().msecsSinceEpoch());
    // With room 12, user 7 and time 1000 the names are SessionId_12_7_1000 and
    // SessionId_12_7_aux_1000. Both share one time stamp, so the pair can be matched.
    _pushSessions = TestPushSessions{stem + QLatin1Char('_') + now, stem + QStringLiteral("_aux_") + now};
  }
  // Names left from an earlier load are held back when the test push is now off.
  const EncodableMap options = engineOptions(cache, Platform::kind(),
                                             cache.debugParam.enablePushRTMP ? _pushSessions : std::nullopt);
  logI(tag, QStringLiteral("loadEngine, roomId: ") + _roomId + QStringLiteral(", userId: ") + _userId +
                QStringLiteral(", options: ") + optionsLogForm(options));
  if (cache.debugParam.enablePushRTMP) {
    // _pushSessions is certain to hold a value here, since the same cache copy made the block
    // above fill it.
    logD(tag, QStringLiteral("pushAddr: ") + addressLogForm(AppConfig::pushAddr() + _pushSessions->main));
    logD(tag, QStringLiteral("pullAddr: ") +
                  addressLogForm(AppConfig::pullFlvAddr() + _pushSessions->main + QStringLiteral(".flv")));
  }
  // The digest is built from the same service name, room id and user id that are passed to the
  // engine here and in loadEngineData; changing one of them in a single place would make them
  // disagree.
  _plugin.setPublicServiceInfo(AppConfig::serviceName(), AppConfig::appKey(),
                               userSignature(AppConfig::serviceName(), _roomId, _userId, AppConfig::secret()),
                               AppConfig::channelId());
  _plugin.loadEngineData(_roomId, _userId, options);
  // The engine reports the end of loading through didLoadEngineData, and enableVideo is called
  // only then, in handleEvent.
  _plugin.enableLocalVideo(true);
}

void RtcSystem::joinChannel() {
  logI(tag, QStringLiteral("joinChannel, roomId: ") + _roomId + QStringLiteral(", userId: ") + _userId);
  _plugin.joinChannel();
}

void RtcSystem::leaveChannel() {
  logI(tag, QStringLiteral("leaveChannel, roomId: ") + _roomId + QStringLiteral(", userId: ") + _userId);
  // Cleared without calling stopPreview on the plugin. A stopPreview after this does nothing, and
  // the next startPreview reaches the engine again.
  _isPreviewing = false;
  _plugin.leaveChannel();
}

void RtcSystem::destroy() {
  logI(tag, QStringLiteral("destory, roomId: ") + _roomId);
  // Without this reset, asking for the same profile after a reload would return early in
  // setupLocalVideoProfile and the new engine would never get its encoder settings.
  _videoProfile.reset();
  _plugin.destory();
}

void RtcSystem::leaveRoom() {
  logI(tag, QStringLiteral("leaveRoom, roomId: ") + _roomId);
  _isPreviewing = false;
  // From here on events no longer arrive, so the listener hears nothing of what the engine does
  // after this call.
  _plugin.removeListener(this);
}

void RtcSystem::setupLocalVideo(const QString& userId, const QString& cameraStreamName) {
  const bool hardwareEncoder = cachedSettings().debugParam.encoder != 0;
  // Sent before the video is set up. An encoder setting of 0 means no hardware encoder and any
  // other value means hardware; on other platforms the choice is only logged.
  if (Platform::kind() == PlatformKind::android) _plugin.useHardwareEncoder(hardwareEncoder);
  logI(tag, QStringLiteral("setupLocalVideo,  isSwapWH: true, userId: ") + userId + QStringLiteral(", streamName: ") +
                cameraStreamName + QStringLiteral(", hardwareEncoder: ") + flag(hardwareEncoder));
  _plugin.setupLocalVideo(userId, cameraStreamName);
}

void RtcSystem::setupLocalVideoProfile(VideoProfileEnum profile) {
  // An empty _videoProfile equals no profile, so the first call goes through, as does the first
  // one after destroy.
  if (_videoProfile == profile) return;
  _videoProfile = profile;
  logI(tag, QStringLiteral("setupLocalVideoProfile: ") + printed(profile));
  const EncoderSettings settings = encoderSettingsFor(profile, Platform::kind());
  // For profile_480P_3 on macOS this sends 480, 480, 15 and 500, the bit rate having been raised
  // from 400.
  _plugin.setVideoEncoderConfiguration(settings.width, settings.height, settings.frameRate, settings.bitrate);
}

void RtcSystem::startPreview() {
  logI(tag, QStringLiteral("startPreview"));
  // The request is logged even when it is dropped here, so two log lines in a row do not mean two
  // engine calls.
  if (_isPreviewing) return;
  _isPreviewing = true;
  // stopPreview switches local video off, so it has to be switched on again before each preview.
  _plugin.enableLocalVideo(true);
  _plugin.startPreview();
}

void RtcSystem::stopPreview() {
  logI(tag, QStringLiteral("stopPreview"));
  if (!_isPreviewing) return;
  // Undoes startPreview in reverse order: the preview ends before local video is switched off.
  _plugin.stopPreview();
  _plugin.enableLocalVideo(false);
  _isPreviewing = false;
}

// No mute state is kept here. The plugin's reply goes back to the caller, who has to look at it to
// learn the outcome.
VantroInteractivePlugin::Reply RtcSystem::muteLocalAudioStream(bool mute) {
  logI(tag, QStringLiteral("muteLocalAudioStream, isMute: ") + flag(mute));
  return _plugin.muteLocalAudioStream(mute);
}

VantroInteractivePlugin::Reply RtcSystem::muteLocalVideoStream(bool mute) {
  logI(tag, QStringLiteral("muteLocalVideoStream, isMute: ") + flag(mute));
  return _plugin.muteLocalVideoStream(mute);
}

void RtcSystem::setClientRoleBroadcaster() {
  logI(tag, QStringLiteral("setClientRoleBroadcaster"));
  _plugin.setClientRole(ClientRoleEnum::broadcaster);
}

void RtcSystem::setClientRoleAudience() {
  logI(tag, QStringLiteral("setClientRoleAudience"));
  _plugin.setClientRole(ClientRoleEnum::audience);
}

void RtcSystem::addRemoteStream(const StreamModel& stream) {
  logI(tag, QStringLiteral("addRemoteStream, userId: ") + stream.userId + QStringLiteral(", streamName: ") +
                stream.streamName);
  _plugin.setupRemoteVideo(stream.userId, stream.streamName);
}

// A null stream still reaches the plugin, with an empty user id and stream name, unlike
// stopScreenSharing, which returns on null.
void RtcSystem::removeRemoteStream(const StreamModel* stream) {
  const QString userId = stream ? stream->userId : QString();
  const QString streamName = stream ? stream->streamName : QString();
  logI(tag, QStringLiteral("removeRemoteStream, userId: ") + userId + QStringLiteral(", streamName: ") + streamName);
  _plugin.removeRemoteVideo(userId, streamName);
}

void RtcSystem::removeLocalVideo(const QString& userId, const QString& streamName) {
  logI(tag, QStringLiteral("removeLocalVideo, userId: ") + userId + QStringLiteral(", streamName: ") + streamName);
  _plugin.removeLocalVideo(userId, streamName);
}

// Describes what to capture and, with sizeIncluded, how. Starting a share asks for the full set;
// switching the source sends the id alone.
EncodableMap RtcSystem::captureOptions(const ShareItemModel& item, bool sizeIncluded) const {
  EncodableMap options;
  options[item.streamMode == StreamMode::window ? RtcKey::windowId : RtcKey::screenId] = integer(item.itemId);
  if (!sizeIncluded) return options;
  // Anything but the 720p setting counts as high definition, so an unknown stored value gives 1920
  // by 1080. Frame rate and bit rate are the same for both sizes.
  const bool hd = cachedSettings().debugParam.screenCaptureResolution !=
                  static_cast<int>(VideoResolutionType::videoResolution720p);
  options[RtcKey::width] = int32_t(hd ? 1920 : 1280);
  options[RtcKey::height] = int32_t(hd ? 1080 : 720);
  options["fps"] = int32_t{10};
  options["bitrate"] = int32_t{2048};
  return options;
}

// False means that no item was given and the engine was not called. True says only that both calls
// were made, not that capture has begun.
bool RtcSystem::startScreenSharing(const StreamModel& stream, const std::optional<ShareItemModel>& item) {
  if (!item) {
    logW(tag, QStringLiteral("startScreenSharing without a screen or window: nothing shared"));
    return false;
  }
  const EncodableMap options = captureOptions(*item, true);
  const StreamSourceTypeEnum source = sourceTypeOf(*item);
  logI(tag, QStringLiteral("startScreenSharing, sourceType: ") + printed(source) + QStringLiteral(", mediaType:") +
                printed(mediaTypeOf(stream.streamType)) + QStringLiteral(", userId: ") + stream.userId +
                QStringLiteral(", streamName: ") + stream.streamName + QStringLiteral(", option: ") +
                shown(options));
  // Capture and publishing are separate steps that get the same options; stopScreenSharing has to
  // end both.
  _plugin.startScreenCapture(source, stream.userId, stream.streamName, options);
  _plugin.startScreenCapturePublish(options);
  return true;
}

bool RtcSystem::resetScreenSharingSource(const StreamModel& stream, const std::optional<ShareItemModel>& item) {
  if (!item) {
    logW(tag, QStringLiteral("resetScreenSharingSource without a screen or window: nothing changed"));
    return false;
  }
  // Publishing is not restarted, and neither size nor rates are sent with the new source.
  const EncodableMap options = captureOptions(*item, false);
  const StreamSourceTypeEnum source = sourceTypeOf(*item);
  logI(tag, QStringLiteral("resetScreenSharingSource, sourceType: ") + printed(source) + QStringLiteral(", userId: ") +
                stream.userId + QStringLiteral(", streamName: ") + stream.streamName + QStringLiteral(", option: ") +
                shown(options));
  _plugin.resetExtraStreamSource(stream.userId, stream.streamName, source, options);
  return true;
}

void RtcSystem::stopScreenSharing(const StreamModel* stream) {
  if (!stream) return;
  logI(tag, QStringLiteral("stopScreenSharing, userId: ") + stream->userId + QStringLiteral(", streamName:") +
                stream->streamName);
  _plugin.stopScreenCapture(stream->userId, stream->streamName);
  _plugin.stopScreenCapturePublish();
}

QFuture<std::vector<DeviceInfoModel>> RtcSystem::getVideoDeviceList() {
  logD(tag, QStringLiteral("getVideoDeviceList"));
  // With Launch::Sync the parsing runs in the thread that completes the reply, or at once in the
  // calling thread if the reply is already there.
  return _plugin.getVideoDeviceList().then(QtFuture::Launch::Sync, parseDeviceList);
}

QFuture<std::vector<DeviceInfoModel>> RtcSystem::getAudioDeviceList(AudioDeviceType deviceType) {
  logD(tag, QStringLiteral("getAudioDeviceList"));
  return _plugin.getAudioDeviceList(deviceType).then(QtFuture::Launch::Sync, parseDeviceList);
}

void RtcSystem::setVideoDevice(const QString& deviceId) {
  logI(tag, QStringLiteral("setVideoDevice: ") + deviceId);
  _plugin.setVideoDevice(deviceId);
}

void RtcSystem::setAudioDevice(AudioDeviceType deviceType, const QString& deviceId) {
  logI(tag, QStringLiteral("setAudioDevice: type:") + printed(deviceType) + QStringLiteral(", id:") + deviceId);
  _plugin.setAudioDevice(deviceType, deviceId);
}

VantroInteractivePlugin::Reply RtcSystem::setEnableSpeakerphone(bool enable) {
  logI(tag, QStringLiteral("setEnableSpeakerphone, isEnable: ") + flag(enable));
  return _plugin.setEnableSpeakerphone(enable);
}

void RtcSystem::switchCamera() {
  logI(tag, QStringLiteral("switchCamera"));
  _plugin.switchCamera();
}

// Returns nothing: the screens come later as a getScreenList event, which handleEvent converts and
// forwards.
void RtcSystem::getScreenList() {
  logD(tag, QStringLiteral("getScreenList"));
  _plugin.getScreenList();
}

void RtcSystem::getWindowList() {
  logD(tag, QStringLiteral("getWindowList"));
  _plugin.getWindowList();
}

void RtcSystem::clearScreenList() {
  logD(tag, QStringLiteral("clearScreenList"));
  _plugin.clearScreenList();
}

void RtcSystem::clearWindowList() {
  logD(tag, QStringLiteral("clearWindowList"));
  _plugin.clearWindowList();
}

void RtcSystem::forward(ListenerTypeEnum type, const RtcEventPayload& payload) {
  // The cast carries the number over, so both enums must give an event the same value; inserting
  // an entry in just one of them would deliver events under the wrong type. With no listener set,
  // the event is dropped.
  if (_listener) _listener(static_cast<RtcListenerType>(type), payload);
}

void RtcSystem::onInteractiveEvent(ListenerTypeEnum type, const EncodableValue& params) {
  // Payloads come from outside the application: one of the wrong shape is
  // dropped with a log line, never thrown back through the channel.
  try {
    // The listener runs inside this try as well, so a PayloadError thrown by it is also logged as
    // a dropped event. Exceptions of other types pass through.
    handleEvent(type, params);
  } catch (const PayloadError& error) {
    logE(tag, QStringLiteral("dropped event ") + valueName(type) + QStringLiteral(": ") +
                  QString::fromUtf8(error.what()));
  }
}

void RtcSystem::handleEvent(ListenerTypeEnum type, const EncodableValue& params) {
  using T = ListenerTypeEnum;
  // Speaker reports and both kinds of stats are left out of this log line and have none of their
  // own below, so their absence from the log does not mean that they did not arrive.
  if (type != T::reportSpeakers && type != T::localVideoStats && type != T::remoteVideoStats) {
    logI(tag, QStringLiteral("eventListen type: ") + valueName(type) + QStringLiteral(" params: ") + shown(params));
  }
  // Each conversion finishes before forward is called, so a payload that fails to parse never
  // reaches the listener in part. There is no default label, which lets a compiler warn when a new
  // event type is not handled.
  switch (type) {
    case T::didLoadEngineData:
      logD(tag, QStringLiteral("didLoadEngine"));
      // Comes before forwarding, so video is already enabled when the listener reacts to the
      // loaded engine.
      _plugin.enableVideo();
      forward(type, params);
      break;
    case T::didJoinChannel:
    case T::didLeaveChannel:
    case T::didOccurError:
    case T::connectionDidInterrupted:
      forward(type, params);
      break;
    case T::didClientRoleChanged: {
      // A missing role compares unequal to 1 and is therefore reported as not being a broadcaster.
      const bool isBroadcaster = PayloadReader(params).integer(RtcKey::newRole) == 1;
      logD(tag, QStringLiteral("didClientRoleChanged, isBroadcaster: ") + flag(isBroadcaster));
      forward(type, isBroadcaster);
      break;
    }
    case T::startRenderVideoFrame:
      logD(tag, QStringLiteral("startRenderVideoFrame"));
      forward(type, TextureModel::fromJson(params));
      break;
    case T::startRenderExtraStream:
      logD(tag, QStringLiteral("startRenderExtraStream"));
      forward(type, TextureModel::fromJson(params));
      break;
    case T::localVideoStats:
    case T::remoteVideoStats:
      // Local and remote stats share one model; the listener tells them apart by the event type.
      forward(type, StatsModel::fromJson(params));
      break;
    case T::relaySN:
      forward(type, RelayModel::fromJson(params));
      break;
    case T::getScreenList: {
      logD(tag, QStringLiteral("onScreenList"));
      std::vector<ShareItemModel> screens;
      int position = 0;
      for (const EncodableValue& item : listOf(params)) {
        // The position counts from 0 in the order of the engine's list, so the second screen gets
        // 1.
        screens.push_back(ShareItemModel::fromScreen(item, position++));
      }
      forward(type, screens);
      break;
    }
    case T::getWindowList: {
      logD(tag, QStringLiteral("onWindowList"));
      std::vector<ShareItemModel> windows;
      // The first entry is converted too and removed only afterwards: three entries in the payload
      // reach the listener as two windows.
      for (const EncodableValue& item : listOf(params)) {
        windows.push_back(ShareItemModel::fromWindow(item));
      }
      // The engine lists the application's own window first; an empty list stays empty.
      if (!windows.empty()) windows.erase(windows.begin());
      forward(type, windows);
      break;
    }
    case T::getWindowBuffer:
      logD(tag, QStringLiteral("onWindowBuffer"));
      forward(type, ShareItemModel::fromWindow(params));
      break;
    case T::extraStreamEvent:
      logD(tag, QStringLiteral("_extraStreamEvent: ") + shown(params));
      forward(type, ExtraStreamEventModel::fromJson(params));
      break;
    case T::extraStreamAutoSwitch: {
      const EncodableValue* window = PayloadReader(params).map("windowItem");
      // Without the window there is nothing to switch to, so the event is given up and the
      // listener is not called.
      if (!window) throw PayloadError("no \"windowItem\" in the window switch");
      forward(type, ShareItemModel::fromWindow(*window));
      break;
    }
    case T::audioRouteChangedEvent: {
      logD(tag, QStringLiteral("audioRouteChanged"));
      const auto routing = PayloadReader(params).integer("routing");
      // Engine values start one below the enum's index, so -1 picks index 0 and 3 picks index 4.
      const auto route = routing ? enumFromIndex<AudioRoutingEnum>(*routing + 1) : std::nullopt;
      if (!route) logW(tag, QStringLiteral("unknown audio route, taken as the default: ") + shown(params));
      // Unlike a malformed payload elsewhere, a missing or unknown route does not drop the event;
      // the listener still hears of the change, with the default route.
      forward(type, route.value_or(AudioRoutingEnum::routing_Default));
      break;
    }
    case T::audioDeviceStateChanged:
      logD(tag, QStringLiteral("audioDeviceStateChanged:") + shown(params));
      forward(type, HardwareDeviceModel::fromJson(params));
      break;
    case T::audioDefaultDeviceChanged:
      logD(tag, QStringLiteral("audioDefaultDeviceChanged:{") + shown(params) + QLatin1Char('}'));
      forward(type, HardwareDeviceModel::fromJson(params));
      break;
    case T::videoDeviceStateChanged:
      logD(tag, QStringLiteral("videoDeviceStateChanged:{") + shown(params) + QLatin1Char('}'));
      forward(type, HardwareDeviceModel::fromJson(params));
      break;
    // These events stop here and are not forwarded; apart from reportSpeakers they do appear in
    // the general log line above. A listener that needs one of them requires a case of its own.
    case T::reportSpeakers:
    case T::connectionDidLost:
    case T::connectionDidBanned:
    case T::remoteDidJoined:
    case T::remoteDidOffline:
    case T::remoteDidVideoMuted:
    case T::remoteDidVideoEnabled:
    case T::remoteDidAudioMuted:
    case T::videoSizeChanged:
    case T::extraStreamPublishSuccess:
    case T::streamPublishFailed:
    case T::updateLocalStreamSuccess:
      break;
  }
}

}  // namespace kelvo::classroom
