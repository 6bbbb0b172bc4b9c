/*
 * Translates typed C++ calls into method calls on one platform channel, and the channel's incoming
 * events into calls on registered listeners. On the way out, each method packs its arguments into
 * a map under the key names of the protocol and hands it to invoke(). On the way in, onCall()
 * checks the "onListener" call, turns its number into a ListenerTypeEnum and tells the listeners
 * one after another. The two directions share only the channel; the listener list is the state
 * kept here, and incoming events are handled only after addListener() or removeListener() has
 * installed the handler.
 */
#include "classroom/interactive/vantro_interactive_plugin.h"

#include "core/services/app_channels.h"
#include "toolkit_qt/method_channel.h"
#include "toolkit_qt/platform_exception.h"

#include <algorithm>

namespace kelvo::classroom {

using toolkit::EncodableMap;
using toolkit::EncodableValue;

namespace {

// Keeps null and empty apart: a null QString becomes a null value on the channel, while an empty
// one is sent as an empty string. Other text goes out as UTF-8.
EncodableValue text(const QString& value) {
  if (value.isNull()) return EncodableValue();
  return EncodableValue(value.toStdString());
}

toolkit::app::MethodChannel channel() {
  // The messenger is looked up on every use: tests install a new one per case.
  return toolkit::app::MethodChannel(AppChannels::messenger(),
                                     QString::fromLatin1(VantroInteractivePlugin::channelName));
}

}  // namespace

// Created on first use and kept until the program exits, which is why the call handler can hold a
// plain this.
VantroInteractivePlugin& VantroInteractivePlugin::instance() {
  static VantroInteractivePlugin plugin;
  return plugin;
}

// The single way out for all the methods below. The name must match the one the native side
// handles, as nothing here checks it.
VantroInteractivePlugin::Reply VantroInteractivePlugin::invoke(const char* method,
                                                              const EncodableValue& arguments) const {
  return channel().invokeMethod(QString::fromLatin1(method), arguments);
}

// A null string still gets its key in the map, with a null value, so the receiver finds the same
// five keys each time.
VantroInteractivePlugin::Reply VantroInteractivePlugin::setPublicServiceInfo(const QString& serviceName,
                                                                            const QString& appKey,
                                                                            const QString& userSign,
                                                                            const QString& channelId) {
  return invoke("setPublicServiceInfo", EncodableMap{{"serviceName", text(serviceName)},
                                                     {"appKey", text(appKey)},
                                                     {"userSign", text(userSign)},
                                                     {"channelId", text(channelId)},
                                                     {"optionInfoDict", EncodableMap{}}});
}

VantroInteractivePlugin::Reply VantroInteractivePlugin::loadEngineData(const QString& roomId, const QString& userId,
                                                                      const EncodableMap& options) {
  // The int32_t fixes which integer type the value holds, and so how it is encoded. This number is
  // the same for each caller; only the ids and the options vary.
  return invoke("loadEngineData", EncodableMap{{"roomId", text(roomId)},
                                               {"userId", text(userId)},
                                               {"dataCollectModel", int32_t{1}},
                                               {"optionInfoDict", options}});
}

VantroInteractivePlugin::Reply VantroInteractivePlugin::enableLocalVideo(bool enabled) {
  return invoke("enableLocalVideo", EncodableMap{{"enabled", enabled}});
}

VantroInteractivePlugin::Reply VantroInteractivePlugin::enableVideo() { return invoke("enableVideo"); }

VantroInteractivePlugin::Reply VantroInteractivePlugin::setVideoEncoderConfiguration(int width, int height,
                                                                                    int frameRate, int bitrate) {
  // The caller's four numbers are passed on without a range check, and the orientation mode is
  // fixed here.
  return invoke("setVideoEncoderConfiguration", EncodableMap{{"width", int32_t(width)},
                                                             {"height", int32_t(height)},
                                                             {"frameRate", int32_t(frameRate)},
                                                             {"bitrate", int32_t(bitrate)},
                                                             {"orientationMode", int32_t{1}}});
}

VantroInteractivePlugin::Reply VantroInteractivePlugin::setupLocalVideo(const QString& userId,
                                                                       const QString& streamName) {
  return invoke("setupLocalVideo",
                EncodableMap{{"renderMode", int32_t{2}}, {"userId", text(userId)}, {"streamName", text(streamName)}});
}

// The reply is dropped, so unlike the methods around it this one gives the caller no result to
// look at.
void VantroInteractivePlugin::useHardwareEncoder(bool hardwareEncoder) {
  invoke("useHardwareEncoder", EncodableMap{{"hardwareEncoder", hardwareEncoder}});
}

// Takes the same user and stream pair as setupLocalVideo(), which names the view to be removed.
VantroInteractivePlugin::Reply VantroInteractivePlugin::removeLocalVideo(const QString& userId,
                                                                        const QString& streamName) {
  return invoke("removeLocalVideo", EncodableMap{{"userId", text(userId)}, {"streamName", text(streamName)}});
}

// Neither joining nor leaving says which channel is meant: the channel id is sent only by
// setPublicServiceInfo() and the room id only by loadEngineData().
VantroInteractivePlugin::Reply VantroInteractivePlugin::joinChannel() { return invoke("joinChannel"); }
VantroInteractivePlugin::Reply VantroInteractivePlugin::leaveChannel() { return invoke("leaveChannel"); }

VantroInteractivePlugin::Reply VantroInteractivePlugin::setClientRole(ClientRoleEnum role) {
  // The protocol counts roles from 1 and the enumeration from 0: broadcaster goes out as 1 and
  // audience as 2. The other enumerations in this class are sent without such a shift.
  return invoke("setClientRole", EncodableMap{{"clientRole", int32_t(static_cast<int>(role) + 1)}});
}

VantroInteractivePlugin::Reply VantroInteractivePlugin::startPreview() { return invoke("startPreview"); }
VantroInteractivePlugin::Reply VantroInteractivePlugin::stopPreview() { return invoke("stopPreview"); }
// The string is the method name on the channel, so its spelling cannot be changed on this side
// alone.
VantroInteractivePlugin::Reply VantroInteractivePlugin::destory() { return invoke("destory"); }

VantroInteractivePlugin::Reply VantroInteractivePlugin::setupRemoteVideo(const QString& userId,
                                                                        const QString& streamName) {
  return invoke("setupRemoteVideo", EncodableMap{{"userId", text(userId)}, {"streamName", text(streamName)}});
}

VantroInteractivePlugin::Reply VantroInteractivePlugin::removeRemoteVideo(const QString& userId,
                                                                         const QString& streamName) {
  return invoke("removeRemoteVideo", EncodableMap{{"userId", text(userId)}, {"streamName", text(streamName)}});
}

VantroInteractivePlugin::Reply VantroInteractivePlugin::muteLocalVideoStream(bool mute) {
  return invoke("muteLocalVideoStream", EncodableMap{{"mute", mute}});
}

VantroInteractivePlugin::Reply VantroInteractivePlugin::muteLocalAudioStream(bool mute) {
  return invoke("muteLocalAudioStream", EncodableMap{{"mute", mute}});
}

VantroInteractivePlugin::Reply VantroInteractivePlugin::setEnableSpeakerphone(bool enableSpeaker) {
  return invoke("setEnableSpeakerphone", EncodableMap{{"enableSpeaker", enableSpeaker}});
}

VantroInteractivePlugin::Reply VantroInteractivePlugin::switchCamera() { return invoke("switchCamera"); }
VantroInteractivePlugin::Reply VantroInteractivePlugin::getVideoDeviceList() { return invoke("getVideoDeviceList"); }

VantroInteractivePlugin::Reply VantroInteractivePlugin::getAudioDeviceList(AudioDeviceType deviceType) {
  // The enumerator's own number is sent, so the values of AudioDeviceType are part of the protocol
  // and must not be renumbered.
  return invoke("getAudioDeviceList", EncodableMap{{"deviceType", int32_t(static_cast<int>(deviceType))}});
}

VantroInteractivePlugin::Reply VantroInteractivePlugin::setVideoDevice(const QString& deviceId) {
  return invoke("setVideoDevice", EncodableMap{{"deviceId", text(deviceId)}});
}

// The device type goes with the id, unlike in setVideoDevice(), because one method serves more
// than one kind of audio device.
VantroInteractivePlugin::Reply VantroInteractivePlugin::setAudioDevice(AudioDeviceType deviceType,
                                                                      const QString& deviceId) {
  return invoke("setAudioDevice",
                EncodableMap{{"deviceType", int32_t(static_cast<int>(deviceType))}, {"deviceId", text(deviceId)}});
}

// ListenerTypeEnum has events named like this call and the next, at 19 and 20. Those arrive
// through onCall() and are separate from the Reply returned here.
VantroInteractivePlugin::Reply VantroInteractivePlugin::getScreenList() { return invoke("getScreenList"); }
VantroInteractivePlugin::Reply VantroInteractivePlugin::getWindowList() { return invoke("getWindowList"); }
VantroInteractivePlugin::Reply VantroInteractivePlugin::clearScreenList() { return invoke("clearScreenList"); }
VantroInteractivePlugin::Reply VantroInteractivePlugin::clearWindowList() { return invoke("clearWindowList"); }

VantroInteractivePlugin::Reply VantroInteractivePlugin::startScreenCapture(StreamSourceTypeEnum sourceType,
                                                                          const QString& userId,
                                                                          const QString& streamName,
                                                                          const EncodableMap& options) {
  // The source type is sent as it is, 1 for a screen and 2 for a window; unknown would go out as
  // 0, so the caller has to choose one of the other two. The options travel under "options" here,
  // but under "optionInfoDict" in loadEngineData().
  return invoke("startScreenCapture", EncodableMap{{"sourceType", int32_t(static_cast<int>(sourceType))},
                                                   {"userId", text(userId)},
                                                   {"streamName", text(streamName)},
                                                   {"options", options}});
}

VantroInteractivePlugin::Reply VantroInteractivePlugin::startScreenCapturePublish(const EncodableMap& options) {
  return invoke("startScreenCapturePublish", EncodableMap{{"options", options}});
}

VantroInteractivePlugin::Reply VantroInteractivePlugin::resetExtraStreamSource(const QString& userId,
                                                                              const QString& streamName,
                                                                              StreamSourceTypeEnum sourceType,
                                                                              const EncodableMap& options) {
  // Sends the same four entries as startScreenCapture(). Their different order has no effect,
  // since the receiver looks them up by key.
  return invoke("resetExtraStreamSource", EncodableMap{{"userId", text(userId)},
                                                       {"streamName", text(streamName)},
                                                       {"sourceType", int32_t(static_cast<int>(sourceType))},
                                                       {"options", options}});
}

VantroInteractivePlugin::Reply VantroInteractivePlugin::stopScreenCapture(const QString& userId,
                                                                         const QString& streamName) {
  return invoke("stopScreenCapture", EncodableMap{{"userId", text(userId)}, {"streamName", text(streamName)}});
}

VantroInteractivePlugin::Reply VantroInteractivePlugin::stopScreenCapturePublish() {
  // The one argument-less method sent with an empty map rather than null.
  return invoke("stopScreenCapturePublish", EncodableMap{});
}

// Adding a listener twice has no effect, so each is told once per event. The pointer is not owned:
// a listener must be removed before it is destroyed. The list has no lock, so adding, removing and
// event delivery belong on one thread.
void VantroInteractivePlugin::addListener(InteractiveEventListener* listener) {
  installHandler();
  if (std::find(_listeners.begin(), _listeners.end(), listener) == _listeners.end()) _listeners.push_back(listener);
}

// Removing a listener that was never added changes nothing in the list. The handler stays
// installed even when the list becomes empty; events are then still checked and answered, with
// nobody told.
void VantroInteractivePlugin::removeListener(InteractiveEventListener* listener) {
  installHandler();
  std::erase(_listeners, listener);
}

void VantroInteractivePlugin::installHandler() {
  // Runs on each add and remove, so the handler also reaches a messenger that was exchanged since
  // the last time. The channel object is a temporary, so the registration has to be held by the
  // messenger.
  channel().setMethodCallHandler([this](const toolkit::MethodCall& call) { return onCall(call); });
}

// Checks everything before telling anyone: a call with a wrong method, arguments or type throws
// and reaches no listener. Although const, it calls listeners that may change the list through
// addListener() or removeListener().
EncodableValue VantroInteractivePlugin::onCall(const toolkit::MethodCall& call) const {
  const QString method = QString::fromStdString(call.method_name());
  if (method != QLatin1String("onListener")) {
    throw toolkit::app::MissingPluginException(QString::fromLatin1(channelName), method);
  }
  // Null for arguments of another kind, such as a list or no arguments at all; both are refused in
  // the next line.
  const auto* arguments = call.arguments().GetIf<EncodableMap>();
  if (!arguments) throw toolkit::app::PlatformException(QStringLiteral("Bad Arguments"), QStringLiteral("not a map"));
  const auto typeEntry = arguments->find(EncodableValue("type"));
  const auto typeIndex = typeEntry == arguments->end() ? std::nullopt : typeEntry->second.LongValue();
  // A missing "type", a value that is no integer and a number without an enumerator all end as an
  // empty type and share one error. For example, 14 becomes reportSpeakers, while 32 is refused.
  const auto type = typeIndex ? enumFromIndex<ListenerTypeEnum>(*typeIndex) : std::nullopt;
  if (!type) {
    throw toolkit::app::PlatformException(QStringLiteral("Bad Arguments"),
                                          QStringLiteral("\"type\" is not an event type 0 to 31"));
  }
  const auto paramsEntry = arguments->find(EncodableValue("params"));
  // Listeners cannot tell a missing "params" from one sent as null: both reach them as a null
  // value.
  const EncodableValue params = paramsEntry == arguments->end() ? EncodableValue() : paramsEntry->second;
  // A listener may leave the room while being told, which removes listeners:
  // walk a copy and skip those removed on the way.
  const std::vector<InteractiveEventListener*> listeners = _listeners;
  for (InteractiveEventListener* listener : listeners) {
    // Say A, B and C are registered and A removes B when told: B is no longer found and is
    // skipped, and C is still told. The pointer is only compared until it is found, so a listener
    // deleted after its removal is not touched. One added on the way waits for the next event.
    if (std::find(_listeners.begin(), _listeners.end(), listener) != _listeners.end()) {
      // Nothing is caught here, so an exception from one listener leaves this method and the
      // remaining ones are not told.
      listener->onInteractiveEvent(*type, params);
    }
  }
  // The native side gets a null result once the last listener has returned, so a slow listener
  // delays the answer.
  return {};
}

}  // namespace kelvo::classroom
