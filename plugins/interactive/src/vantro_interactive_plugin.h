// The interactive plug-in: the channel "com.zevocast.interactive" over the
// real-time interaction library, whose events and frames it turns into
// "onListener" calls and textures.
//
// Threads: the channel's handlers run on the platform thread; the library
// calls the event and frame interfaces on its own threads. The renderer maps,
// the capture flag and the session record are shared under the plug-in's lock,
// which is taken before a renderer's lock and never held across a library call.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "keep_awake.h"
#include "listener_channel.h"
#include "removed_streams.h"
#include "toolkit/method_call.h"
#include "toolkit/method_channel.h"
#include "toolkit/method_result.h"
#include "toolkit/plugin.h"
#include "toolkit/plugin_registrar.h"
#include "zevo_interact/interact_callbacks.h"
#include "zevo_interact_renderer.h"

namespace zevo_interact_plugin {

class VantroInteractivePlugin final : public toolkit::Plugin,
                                      public ZEVO::INTERACT::IZEVOInteractCallback,
                                      public ZEVO::INTERACT::IZEVOInteractLocalVideoRenderCallback,
                                      public ZEVO::INTERACT::IZEVOInteractRemoteVideoRenderCallback {
 public:
  // Creates the channel and the plug-in, installs the call handler and hands
  // the plug-in to the registrar.
  static void RegisterWithRegistrar(toolkit::PluginRegistrar* registrar);

  VantroInteractivePlugin(toolkit::PluginRegistrar* registrar, std::unique_ptr<toolkit::MethodChannel> channel);
  // Removes the call handler, detaches the frame hooks and releases an engine
  // it loaded (no library callback reaches it afterwards), drops every
  // renderer and gives the keep-awake back. Queued "onListener" calls are dropped.
  ~VantroInteractivePlugin() override;
  VantroInteractivePlugin(const VantroInteractivePlugin&) = delete;
  VantroInteractivePlugin& operator=(const VantroInteractivePlugin&) = delete;

  // Platform thread: answers every call exactly once.
  void HandleMethodCall(const toolkit::MethodCall& call, std::unique_ptr<toolkit::MethodResult> result);

  // --- IZEVOInteractCallback: one "onListener" event each (library threads) ---
  void OnError(int32_t error) override;
  void OnEngineLoaded() override;
  void OnJoinChannelSuccess(const char* channel, const char* uid) override;
  void OnLeaveChannel() override;
  void OnClientRoleChanged(int32_t new_role, int32_t old_role) override;
  void OnConnectionInterrupted() override;
  void OnConnectionLost() override;
  void OnUserJoined(const char* uid) override;
  void OnUserOffline(const char* uid) override;
  void OnUserEnableVideo(const char* uid, const char* stream_name, bool enabled) override;
  void OnUserMuteAudio(const char* uid, const char* stream_name, bool muted) override;
  void OnUserMuteVideo(const char* uid, const char* stream_name, bool muted) override;
  void OnLocalVideoStats(const ZEVO::INTERACT::LocalVideoStats& stats) override;
  void OnRemoteVideoStats(const ZEVO::INTERACT::RemoteVideoStats& stats) override;
  void OnVideoSizeChanged(const char* uid, const char* stream_name, int32_t width, int32_t height) override;
  void OnAudioVolumeIndication(const ZEVO::INTERACT::AudioVolumeInfo* speakers, int32_t count) override;
  void OnAudioDeviceStateChanged(const char* device_id, int32_t device_type, int32_t state) override;
  void OnAudioDefaultDeviceChanged(const char* device_id, int32_t device_type) override;
  void OnVideoDeviceStateChanged(const char* device_id, int32_t state) override;
  void OnRelaySN(const char* relay_sn, const char* uid, const char* stream_name) override;
  void OnScreenSourceList(const ZEVO::INTERACT::ScreenCaptureSourceInfo* sources, int32_t count) override;
  void OnWindowSourceList(const ZEVO::INTERACT::ScreenCaptureSourceInfo* sources, int32_t count) override;
  void OnWindowSourceBuffer(const ZEVO::INTERACT::ScreenCaptureSourceInfo& source) override;
  void OnExtraStreamPublishSuccess(const char* uid, const char* stream_name) override;
  void OnExtraStreamEvent(const char* uid, const char* stream_name, int32_t event) override;
  void OnStreamPublishFailed(const char* uid, const char* stream_name, int32_t source_type) override;
  void OnUpdateLocalStreamSuccess(const char* uid, const char* stream_name, int32_t source_type) override;

  // --- Frame interfaces: frames into textures (library threads) ---
  bool OnLocalVideoFrame(const char* uid, const char* stream_name,
                         const ZEVO::INTERACT::VideoFrameInfo& frame) override;
  bool OnScreenCaptureVideoFrame(const char* uid, const char* stream_name,
                                 const ZEVO::INTERACT::VideoFrameInfo& frame) override;
  bool OnRemoteVideoFrame(const char* uid, const char* stream_name,
                          const ZEVO::INTERACT::VideoFrameInfo& frame) override;

 private:
  using RendererMap = std::map<std::string, std::shared_ptr<ZEVOInteractRenderer>>;
  using Handler = void (VantroInteractivePlugin::*)(const toolkit::EncodableMap& arguments,
                                                    toolkit::MethodResult& result);
  struct Method {
    std::string_view name;
    bool needs_arguments;  // an empty map is answered "Bad Arguments"
    Handler handler;
  };
  static const std::array<Method, 46> kMethods;

  // --- Channel handlers (platform thread) ---
  void Acknowledge(const toolkit::EncodableMap& arguments, toolkit::MethodResult& result);
  void SetPublicServiceInfo(const toolkit::EncodableMap& arguments, toolkit::MethodResult& result);
  void LoadEngineData(const toolkit::EncodableMap& arguments, toolkit::MethodResult& result);
  void EnableVideo(const toolkit::EncodableMap& arguments, toolkit::MethodResult& result);
  void EnableLocalVideo(const toolkit::EncodableMap& arguments, toolkit::MethodResult& result);
  void SetVideoProfile(const toolkit::EncodableMap& arguments, toolkit::MethodResult& result);
  void SetVideoEncoderConfiguration(const toolkit::EncodableMap& arguments, toolkit::MethodResult& result);
  void SetupLocalVideo(const toolkit::EncodableMap& arguments, toolkit::MethodResult& result);
  void UpdateLocalStreamName(const toolkit::EncodableMap& arguments, toolkit::MethodResult& result);
  void RemoveLocalVideo(const toolkit::EncodableMap& arguments, toolkit::MethodResult& result);
  void JoinChannel(const toolkit::EncodableMap& arguments, toolkit::MethodResult& result);
  void SetClientRole(const toolkit::EncodableMap& arguments, toolkit::MethodResult& result);
  void StartPreview(const toolkit::EncodableMap& arguments, toolkit::MethodResult& result);
  void LeaveChannel(const toolkit::EncodableMap& arguments, toolkit::MethodResult& result);
  void Destory(const toolkit::EncodableMap& arguments, toolkit::MethodResult& result);
  void DisableVideo(const toolkit::EncodableMap& arguments, toolkit::MethodResult& result);
  void StopPreview(const toolkit::EncodableMap& arguments, toolkit::MethodResult& result);
  void SetupRemoteVideo(const toolkit::EncodableMap& arguments, toolkit::MethodResult& result);
  void RemoveRemoteVideo(const toolkit::EncodableMap& arguments, toolkit::MethodResult& result);
  void MuteLocalVideoStream(const toolkit::EncodableMap& arguments, toolkit::MethodResult& result);
  void IsSpeakerphoneEnabled(const toolkit::EncodableMap& arguments, toolkit::MethodResult& result);
  void EnableAudioVolumeIndication(const toolkit::EncodableMap& arguments, toolkit::MethodResult& result);
  void MuteLocalAudioStream(const toolkit::EncodableMap& arguments, toolkit::MethodResult& result);
  void StartScreenCapture(const toolkit::EncodableMap& arguments, toolkit::MethodResult& result);
  void StopScreenCapture(const toolkit::EncodableMap& arguments, toolkit::MethodResult& result);
  void StartScreenCapturePublish(const toolkit::EncodableMap& arguments, toolkit::MethodResult& result);
  void StopScreenCapturePublish(const toolkit::EncodableMap& arguments, toolkit::MethodResult& result);
  void ResetExtraStreamSource(const toolkit::EncodableMap& arguments, toolkit::MethodResult& result);
  void GetScreenList(const toolkit::EncodableMap& arguments, toolkit::MethodResult& result);
  void GetWindowList(const toolkit::EncodableMap& arguments, toolkit::MethodResult& result);
  void ClearScreenList(const toolkit::EncodableMap& arguments, toolkit::MethodResult& result);
  void ClearWindowList(const toolkit::EncodableMap& arguments, toolkit::MethodResult& result);
  void GetVideoDeviceList(const toolkit::EncodableMap& arguments, toolkit::MethodResult& result);
  void GetAudioDeviceList(const toolkit::EncodableMap& arguments, toolkit::MethodResult& result);
  void SetVideoDevice(const toolkit::EncodableMap& arguments, toolkit::MethodResult& result);
  void GetVideoDevice(const toolkit::EncodableMap& arguments, toolkit::MethodResult& result);
  void SetAudioDevice(const toolkit::EncodableMap& arguments, toolkit::MethodResult& result);

  // --- Textures ---
  // The stream's renderer, made (with its event of `event_type`) on its first
  // frame; a frame of a stream removed, or of a capture stopped, is dropped.
  void RenderVideoFrame(const std::string& uid, const std::string& stream_name, int32_t event_type,
                        const ZEVO::INTERACT::VideoFrameInfo& frame);
  // Updates (or makes) the thumbnail renderer of a source; its texture id.
  int64_t UpdateThumbnail(RendererMap& thumbnails, int64_t source_id, const ZEVO::INTERACT::VideoFrameInfo& frame);
  // Unregisters the renderer's texture and lets the renderer go (platform
  // thread); `under_lock` changes what decides about later frames in the same
  // critical section as the renderer leaves its map, also when there is none.
  void DropRenderer(RendererMap& renderers, const std::string& key, const std::function<void()>& under_lock = {});
  void DropAllRenderers(RendererMap& renderers);
  // A stream set up (again) under a name: a renderer left under it, made by a
  // frame of an earlier stream of that name, goes, so that the first frame
  // after the set-up reports its texture; `under_lock` as for DropRenderer.
  void SetUpStream(const std::string& stream_name, const std::function<void()>& under_lock = {});

  ListenerChannel listener_;
  toolkit::PluginRegistrar* registrar_;
  std::mutex mutex_;  // the plug-in's lock: the three maps, removed_streams_, capture_active_ and SessionInfo
  RendererMap video_renderers_;
  RendererMap screen_thumbnails_;
  RendererMap window_thumbnails_;
  RemovedStreams removed_streams_;
  bool capture_active_ = false;
  // Platform thread only.
  bool engine_loaded_ = false;
  KeepAwake keep_awake_;
};

}  // namespace zevo_interact_plugin
