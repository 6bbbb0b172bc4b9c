// The interfaces through which the real-time interaction library reports: one
// for events, two for video frames. Their slot order is part of the library's
// binary interface; nothing may be inserted or moved.
//
//   class Room : public ZEVO::INTERACT::IZEVOInteractCallback {
//     void OnJoinChannelSuccess(const char* channel, const char* uid) override { ... }
//   };
//   ZEVO::INTERACT::ZEVOInteract::LoadEngine(room, user, session, options, &room_events);
//
// Every callback comes on one of the library's own threads: events in the order
// the library produced them, frames of a stream on that stream's thread. Texts,
// records, arrays and pixels handed to a callback are valid only during it.
// The library never deletes a callback object through these interfaces.
#pragma once

#include <cstdint>

#include "zevo_interact/interact_types.h"

namespace ZEVO::INTERACT {

// Events of the engine and its channel. Every slot does nothing unless overridden.
class IZEVOInteractCallback {
 public:
  /* 0 */ virtual void OnWarning(int32_t /*warning*/) {}
  /* 1 */ virtual void OnError(int32_t /*error*/) {}
  /* 2 */ virtual void OnEngineLoaded() {}
  /* 3 */ virtual void OnJoinChannelSuccess(const char* /*channel*/, const char* /*uid*/) {}
  /* 4 */ virtual void OnRejoinChannelSuccess(const char* /*channel*/, const char* /*uid*/) {}
  /* 5 */ virtual void OnLeaveChannel() {}
  /* 6 */ virtual void OnClientRoleChanged(int32_t /*newRole*/, int32_t /*oldRole*/) {}
  /* 7 */ virtual void OnConnectionInterrupted() {}
  /* 8 */ virtual void OnConnectionLost() {}
  /* 9 */ virtual void OnUserJoined(const char* /*uid*/) {}
  /* 10 */ virtual void OnUserOffline(const char* /*uid*/) {}
  /* 11 */ virtual void OnUserEnableVideo(const char* /*uid*/, const char* /*streamName*/, bool /*enabled*/) {}
  /* 12 */ virtual void OnUserMuteAudio(const char* /*uid*/, const char* /*streamName*/, bool /*muted*/) {}
  /* 13 */ virtual void OnUserMuteVideo(const char* /*uid*/, const char* /*streamName*/, bool /*muted*/) {}
  /* 14 */ virtual void OnUserEnableLocalVideo(const char* /*uid*/, const char* /*streamName*/, bool /*enabled*/) {}
  /* 15 */ virtual void OnFirstLocalVideoFrame(int32_t /*width*/, int32_t /*height*/, int32_t /*elapsedMs*/) {}
  /* 16 */ virtual void OnFirstRemoteVideoDecoded(const char* /*uid*/, const char* /*streamName*/, int32_t /*width*/,
                                                  int32_t /*height*/) {}
  /* 17 */ virtual void OnFirstRemoteVideoFrame(const char* /*uid*/, const char* /*streamName*/, int32_t /*width*/,
                                                int32_t /*height*/) {}
  /* 18 */ virtual void OnRtcStats(const char* /*statsJson*/, int32_t /*length*/) {}
  /* 19 */ virtual void OnLocalVideoStats(const LocalVideoStats& /*stats*/) {}
  /* 20 */ virtual void OnRemoteVideoStats(const RemoteVideoStats& /*stats*/) {}
  /* 21 */ virtual void OnVideoSizeChanged(const char* /*uid*/, const char* /*streamName*/, int32_t /*width*/,
                                           int32_t /*height*/) {}
  /* 22 */ virtual void OnNetworkQuality(const char* /*uid*/, int32_t /*txQuality*/, int32_t /*rxQuality*/) {}
  /* 23 */ virtual void OnAudioVolumeIndication(const AudioVolumeInfo* /*speakers*/, int32_t /*count*/) {}
  /* 24 */ virtual void OnActiveSpeaker(const char* /*uid*/) {}
  /* 25 */ virtual void OnAudioRouteChanged(int32_t /*routing*/) {}
  /* 26 */ virtual void OnAudioDeviceStateChanged(const char* /*deviceId*/, int32_t /*deviceType*/,
                                                  int32_t /*state*/) {}
  /* 27 */ virtual void OnAudioDefaultDeviceChanged(const char* /*deviceId*/, int32_t /*deviceType*/) {}
  /* 28 */ virtual void OnVideoDeviceStateChanged(const char* /*deviceId*/, int32_t /*state*/) {}
  /* 29 */ virtual void OnLocalAudioStats(const char* /*statsJson*/, int32_t /*length*/) {}
  /* 30 */ virtual void OnRemoteAudioStats(const char* /*uid*/, const char* /*statsJson*/, int32_t /*length*/) {}
  /* 31 */ virtual void OnStreamPublished(const char* /*streamName*/, int32_t /*error*/) {}
  /* 32 */ virtual void OnStreamUnpublished(const char* /*streamName*/) {}
  /* 33 */ virtual void OnRelaySN(const char* /*relaySN*/, const char* /*uid*/, const char* /*streamName*/) {}
  /* 34 */ virtual void OnScreenSourceList(const ScreenCaptureSourceInfo* /*sources*/, int32_t /*count*/) {}
  /* 35 */ virtual void OnWindowSourceList(const ScreenCaptureSourceInfo* /*sources*/, int32_t /*count*/) {}
  /* 36 */ virtual void OnWindowSourceBuffer(const ScreenCaptureSourceInfo& /*source*/) {}
  /* 37 */ virtual void OnExtraStreamPublishSuccess(const char* /*uid*/, const char* /*streamName*/) {}
  /* 38 */ virtual void OnExtraStreamEvent(const char* /*uid*/, const char* /*streamName*/, int32_t /*event*/) {}
  /* 39 */ virtual void OnStreamPublishFailed(const char* /*uid*/, const char* /*streamName*/,
                                              int32_t /*sourceType*/) {}
  /* 40 */ virtual void OnUpdateLocalStreamSuccess(const char* /*uid*/, const char* /*streamName*/,
                                                   int32_t /*sourceType*/) {}

 protected:
  ~IZEVOInteractCallback() = default;
};

// Frames of the own camera and of the own screen or window capture. The return
// value tells whether the frame was taken; the library does not act on it.
class IZEVOInteractLocalVideoRenderCallback {
 public:
  /* 0 */ virtual bool OnLocalVideoFrame(const char* uid, const char* streamName, const VideoFrameInfo& frame) = 0;
  /* 1 */ virtual bool OnScreenCaptureVideoFrame(const char* uid, const char* streamName,
                                                 const VideoFrameInfo& frame) = 0;

 protected:
  ~IZEVOInteractLocalVideoRenderCallback() = default;
};

// Frames of every remote stream set up for external rendering.
class IZEVOInteractRemoteVideoRenderCallback {
 public:
  /* 0 */ virtual bool OnRemoteVideoFrame(const char* uid, const char* streamName, const VideoFrameInfo& frame) = 0;

 protected:
  ~IZEVOInteractRemoteVideoRenderCallback() = default;
};

}  // namespace ZEVO::INTERACT
