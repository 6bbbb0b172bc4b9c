// The real-time interaction library: one engine per process that joins a
// room's channel, publishes the own camera, microphone and a shared screen or
// window, and delivers the room's video as RGBA frames.
//
//   using ZEVO::INTERACT::ZEVOInteract;
//   ZEVOInteract::SetPublicServiceInfo(service, app_key, user_sign, channel_id, nullptr);
//   ZEVOInteract::SetLocalVideoRenderCallback(&frames);
//   ZEVOInteract::LoadEngine(room_id, user_id, session_id, options_json, &events);   // OnEngineLoaded later
//   ZEVOInteract::EnableVideo();
//   ZEVOInteract::JoinChannel();                                                  // OnJoinChannelSuccess later
//   ...
//   ZEVOInteract::ReleaseEngine();                                                // no callback afterwards
//
// Results: 0 for success, a negative code otherwise (-1 no engine or a call
// that does not fit the engine's state, -2 an argument that is null or out of
// range, -3 an unknown device, screen or window). Work that takes time answers
// later through IZEVOInteractCallback. Texts are NUL-terminated UTF-8 and are
// copied during the call. The functions may be called from any thread, but not
// from inside a callback unless a function says so.
#pragma once

#include <cstdint>

#include "zevo_interact/export.h"
#include "zevo_interact/interact_callbacks.h"
#include "zevo_interact/interact_types.h"

namespace ZEVO::INTERACT {

class ZEVO_INTERACT_EXPORT ZEVOInteract {
 public:
  ZEVOInteract() = delete;

  // --- Engine ---
  // The service account for the next engine; `extraJson` may be null.
  static int32_t SetPublicServiceInfo(const char* serviceName, const char* appKey, const char* userSign,
                                      const char* channelId, const char* extraJson);
  // Starts the engine for `roomId` as `userId`; OnEngineLoaded follows. `events`
  // receives every event until ReleaseEngine returns. -1 while an engine is loaded.
  static int32_t LoadEngine(const char* roomId, const char* userId, const char* sessionId, const char* optionJson,
                            IZEVOInteractCallback* events);
  // Ends the channel, every stream and the engine. When it returns, no event
  // and no frame is being delivered or will be. -1 without an engine, or when
  // called from inside a callback.
  static int32_t ReleaseEngine();

  // --- Channel ---
  // Joins the room of LoadEngine; OnJoinChannelSuccess follows.
  static int32_t JoinChannel();
  // OnLeaveChannel follows; the own streams stop being published.
  static int32_t LeaveChannel();
  // ClientRole; OnClientRoleChanged follows. Only a broadcaster publishes.
  static int32_t SetClientRole(int32_t role);

  // --- Local media ---
  // Turns the video module on (off): no camera or remote frames without it.
  static int32_t EnableVideo();
  static int32_t DisableVideo();
  // Camera capture on or off, without touching the video module.
  static int32_t EnableLocalVideo(bool enabled);
  // Camera frames reach the local render callback between these two.
  static int32_t StartPreview();
  static int32_t StopPreview();
  static int32_t MuteLocalVideoStream(bool mute);
  static int32_t MuteLocalAudioStream(bool mute);
  // OnAudioVolumeIndication every `intervalMs` (0 or less: never).
  static int32_t EnableAudioVolumeIndication(int32_t intervalMs, int32_t smooth);
  static int32_t SetVideoProfile(int32_t profile, bool swapWidthAndHeight);
  // The camera's capture size and frame rate, and the encoder's bit rate (kbit/s).
  static int32_t SetVideoProfileEx(int32_t width, int32_t height, int32_t frameRate, int32_t bitrate);
  // VideoFrameFormat of the frames handed to the render callbacks.
  static int32_t SetVideoFormatPreference(int32_t format);
  // The own camera stream: its name, published once the channel is joined
  // (OnRelaySN). `window` is a native window to draw into, or null.
  static int32_t SetupLocalVideo(void* window, int32_t renderMode, const char* uid, const char* streamName);
  // Renames the own stream of `sourceType`; OnUpdateLocalStreamSuccess follows.
  static int32_t UpdateLocalStreamId(int32_t sourceType, const char* streamName);

  // --- Remote video ---
  // Subscribes to a remote stream; its frames reach the remote render callback
  // while the channel is joined, until RemoveRemoteVideo.
  static int32_t SetupRemoteVideo(void* window, int32_t renderMode, const char* uid, const char* streamName);
  static int32_t SetRemoteVideoExternalRender(const char* uid, const char* streamName);
  static int32_t RemoveRemoteVideo(const char* streamName, const char* uid);

  // --- Frame hooks (kept across engines) ---
  // When one of these returns, the interface it replaces is no longer called,
  // except by a callback already running on the calling thread. Null detaches.
  static int32_t SetLocalVideoRenderCallback(IZEVOInteractLocalVideoRenderCallback* callback);
  static int32_t SetRemoteVideoRenderCallback(IZEVOInteractRemoteVideoRenderCallback* callback);
  static int32_t SetScreenCaptureVideoRenderCallback(IZEVOInteractLocalVideoRenderCallback* callback);

  // --- Screen and window capture ---
  // Capture size, frame rate and bit rate; 0 or less keeps the source's own.
  static int32_t SetScreenCaptureConfig(int32_t width, int32_t height, int32_t fps, int32_t bitrate);
  // Captures the screen or window `sourceId` of `sourceType` as the own extra
  // stream `streamName`; frames reach the screen-capture render callback until
  // StopScreenCapture. `optionsJson` is a JSON object or the text "null". A
  // window that does not exist is reported with OnExtraStreamEvent.
  static int32_t StartScreenCapture(const char* uid, const char* streamName, int32_t sourceType, int64_t sourceId,
                                    void* window, int32_t renderMode, const char* optionsJson);
  // Moves the running capture to another source; OnUpdateLocalStreamSuccess follows.
  static int32_t UpdateScreenCaptureSource(const char* uid, const char* streamName, int32_t sourceType,
                                           int64_t sourceId);
  static int32_t StopScreenCapture();
  // Publishes the running capture (OnExtraStreamPublishSuccess and OnRelaySN
  // once the channel is joined); `optionsJson` may be null.
  static int32_t StartScreenCapturePublish(const char* optionsJson);
  static int32_t StopScreenCapturePublish();
  // The screens follow as OnScreenSourceList, each with its thumbnail.
  static int32_t GetScreenCaptureScreenSourceList();
  // The windows follow as OnWindowSourceList, then one OnWindowSourceBuffer
  // with the thumbnail of each.
  static int32_t GetScreenCaptureWindowSourceList();

  // --- Devices (no engine needed) ---
  // The cameras, or the microphones (kAudioDeviceRecording) or speakers
  // (kAudioDevicePlayout), with their number in `count`; null when there are
  // none. Hand the array back with FreeDeviceList.
  static DeviceInfo* GetVideoDeviceList(int32_t* count);
  static DeviceInfo* GetAudioDeviceList(int32_t deviceType, int32_t* count);
  static void FreeDeviceList(DeviceInfo* devices);
  // The chosen camera's id into `buffer` (NUL-terminated, cut to `size` - 1 bytes).
  static int32_t GetVideoDevice(char* buffer, int32_t size);
  static int32_t SetVideoDevice(const char* deviceId);
  static int32_t SetAudioDevice(int32_t deviceType, const char* deviceId);
};

}  // namespace ZEVO::INTERACT
