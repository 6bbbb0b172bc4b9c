// The application's side of the interactive channel: one operation per method
// that the classroom sends to the plug-in, each returning the plug-in's answer,
// and the listeners of the one call the plug-in makes back, "onListener".
#pragma once

#include "classroom/interactive/interactive_enums.h"
#include "classroom/interactive/interactive_event_listener.h"
#include "classroom/models/room_enums.h"
#include "toolkit/encodable_value.h"
#include "toolkit/method_call.h"

#include <QFuture>
#include <QString>
#include <vector>

namespace kelvo::classroom {

class VantroInteractivePlugin {
public:
  static VantroInteractivePlugin& instance();
  static constexpr const char* channelName = "com.zevocast.interactive";

  // Completes with the answer's value; fails with PlatformException for an error
  // answer and MissingPluginException for a method the plug-in does not serve.
  using Reply = QFuture<toolkit::EncodableValue>;

  Reply setPublicServiceInfo(const QString& serviceName, const QString& appKey, const QString& userSign,
                             const QString& channelId);
  Reply loadEngineData(const QString& roomId, const QString& userId, const toolkit::EncodableMap& options);
  Reply enableLocalVideo(bool enabled);
  Reply enableVideo();
  Reply setVideoEncoderConfiguration(int width, int height, int frameRate, int bitrate);
  Reply setupLocalVideo(const QString& userId, const QString& streamName);
  // Android only; not awaited by anyone.
  void useHardwareEncoder(bool hardwareEncoder);
  Reply removeLocalVideo(const QString& userId, const QString& streamName);
  Reply joinChannel();
  Reply leaveChannel();
  Reply setClientRole(ClientRoleEnum role);
  Reply startPreview();
  Reply stopPreview();
  Reply destory();
  Reply setupRemoteVideo(const QString& userId, const QString& streamName);
  // Null texts are sent as null.
  Reply removeRemoteVideo(const QString& userId, const QString& streamName);
  Reply muteLocalVideoStream(bool mute);
  Reply muteLocalAudioStream(bool mute);
  Reply setEnableSpeakerphone(bool enableSpeaker);
  Reply switchCamera();
  Reply getVideoDeviceList();
  Reply getAudioDeviceList(AudioDeviceType deviceType);
  Reply setVideoDevice(const QString& deviceId);
  Reply setAudioDevice(AudioDeviceType deviceType, const QString& deviceId);
  Reply getScreenList();
  Reply getWindowList();
  Reply clearScreenList();
  Reply clearWindowList();
  Reply startScreenCapture(StreamSourceTypeEnum sourceType, const QString& userId, const QString& streamName,
                           const toolkit::EncodableMap& options);
  Reply startScreenCapturePublish(const toolkit::EncodableMap& options);
  Reply resetExtraStreamSource(const QString& userId, const QString& streamName, StreamSourceTypeEnum sourceType,
                               const toolkit::EncodableMap& options);
  Reply stopScreenCapture(const QString& userId, const QString& streamName);
  Reply stopScreenCapturePublish();

  // Both install the handler of "onListener" on the application's messenger.
  // A listener already added is not added twice; listeners are told in the
  // order they were added, and one removed while an event is told is skipped.
  void addListener(InteractiveEventListener* listener);
  void removeListener(InteractiveEventListener* listener);
  std::size_t listenerCount() const { return _listeners.size(); }

private:
  VantroInteractivePlugin() = default;
  Reply invoke(const char* method, const toolkit::EncodableValue& arguments = toolkit::EncodableValue()) const;
  void installHandler();
  toolkit::EncodableValue onCall(const toolkit::MethodCall& call) const;

  std::vector<InteractiveEventListener*> _listeners;
};

}  // namespace kelvo::classroom
