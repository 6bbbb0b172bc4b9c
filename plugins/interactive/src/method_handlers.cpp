// The channel's method handlers: arguments read with the getters, library
// calls, the plug-in's state, one answer each.
#include <cstdio>
#include <cstring>

#include "engine_options.h"
#include "plugin_arguments/argument_getters.h"
#include "session_info.h"
#include "vantro_interactive_plugin.h"
#include "zevo_interact/zevo_interact.h"

namespace zevo_interact_plugin {
namespace {

using plugin_arguments::GetBoolArg;
using plugin_arguments::GetIntArg;
using plugin_arguments::GetMapArg;
using plugin_arguments::GetStringArg;
using toolkit::EncodableMap;
using toolkit::MethodResult;
using ZEVO::INTERACT::ZEVOInteract;

// Every window handle the plug-in passes: it renders into textures, never into windows.
constexpr void* kNoWindow = nullptr;
// The render mode of remote streams and captures.
constexpr int32_t kRenderModeFit = 1;

// A text field of a library record, up to its first NUL and never past the field.
template <size_t N>
std::string FieldText(const char (&field)[N]) {
  // A field filled to its last byte has no NUL and gives all N characters.
  return std::string(field, strnlen(field, N));
}

// The library's device records as the channel's list of {"deviceId", "deviceName"}.
toolkit::EncodableList DeviceList(ZEVO::INTERACT::DeviceInfo* devices, int32_t count) {
  toolkit::EncodableList list;
  // No array, so nothing to free; the caller gets an empty list.
  if (devices == nullptr) return list;
  for (int32_t i = 0; i < count; ++i) {
    // The texts are copied into the list here, which is why the array can be freed right after the
    // loop.
    list.emplace_back(EncodableMap{{"deviceId", FieldText(devices[i].id)}, {"deviceName", FieldText(devices[i].name)}});
  }
  ZEVOInteract::FreeDeviceList(devices);
  return list;
}

}  // namespace

// Answers success without doing anything, for methods that need no work here.
void VantroInteractivePlugin::Acknowledge(const EncodableMap& /*arguments*/, MethodResult& result) { result.Success(); }

void VantroInteractivePlugin::SetPublicServiceInfo(const EncodableMap& arguments, MethodResult& result) {
  const std::string service_name = GetStringArg(arguments, "serviceName");
  const std::string app_key = GetStringArg(arguments, "appKey");
  const std::string user_sign = GetStringArg(arguments, "userSign");
  const std::string channel_id = GetStringArg(arguments, "channelId");
  {
    // The lock covers the session record only and is released before the library is called, so a
    // callback that takes the same lock cannot block against this handler.
    std::lock_guard lock(mutex_);
    // Kept for LoadEngineData, which puts it into the session id. This method therefore has to
    // come first, or the id is built from the channel id stored before.
    SessionInfo::Shared().channel_id = channel_id;
  }
  ZEVOInteract::SetPublicServiceInfo(service_name.c_str(), app_key.c_str(), user_sign.c_str(), channel_id.c_str(),
                                     nullptr);
  // Frames in the layout the textures take, without conversion.
  ZEVOInteract::SetVideoFormatPreference(ZEVO::INTERACT::kVideoFrameFormatRGBA);
  // The library now holds a pointer to this object, which must stay alive until Destory takes the
  // callbacks back.
  ZEVOInteract::SetLocalVideoRenderCallback(this);
  ZEVOInteract::SetRemoteVideoRenderCallback(this);
  result.Success();
}

void VantroInteractivePlugin::LoadEngineData(const EncodableMap& arguments, MethodResult& result) {
  const std::string room_id = GetStringArg(arguments, "roomId");
  const std::string user_id = GetStringArg(arguments, "userId");
  std::string channel_id;
  {
    // One lock for both steps: the user id is stored for the callbacks, and the channel id is
    // copied out so that the rest can run unlocked.
    std::lock_guard lock(mutex_);
    SessionInfo& session = SessionInfo::Shared();
    session.user_id = user_id;
    channel_id = session.channel_id;
  }
  // The time makes the id differ between loads of the same room and user, as long as they fall in
  // different seconds.
  const std::string session_id = BuildSessionId(channel_id, room_id, user_id, CurrentTimeText());
  const std::string options = BuildEngineOptionJson(GetMapArg(arguments, "optionInfoDict"));
  // The C strings point into locals of this handler, and this object is passed along to receive
  // the engine's events.
  ZEVOInteract::LoadEngine(room_id.c_str(), user_id.c_str(), session_id.c_str(), options.c_str(), this);
  // Set after the load and reset by Destory, so it spans the time between the two calls.
  engine_loaded_ = true;
  result.Success();
}

void VantroInteractivePlugin::EnableVideo(const EncodableMap& /*arguments*/, MethodResult& result) {
  ZEVOInteract::EnableVideo();
  result.Success();
}

void VantroInteractivePlugin::EnableLocalVideo(const EncodableMap& arguments, MethodResult& result) {
  ZEVOInteract::EnableLocalVideo(GetBoolArg(arguments, "enabled"));
  result.Success();
}

void VantroInteractivePlugin::SetVideoProfile(const EncodableMap& arguments, MethodResult& result) {
  ZEVOInteract::SetVideoProfile(GetIntArg(arguments, "profile"), false);
  result.Success();
}

void VantroInteractivePlugin::SetVideoEncoderConfiguration(const EncodableMap& arguments, MethodResult& result) {
  ZEVOInteract::SetVideoProfileEx(GetIntArg(arguments, "width"), GetIntArg(arguments, "height"),
                                  GetIntArg(arguments, "frameRate"), GetIntArg(arguments, "bitrate"));
  result.Success();
}

void VantroInteractivePlugin::SetupLocalVideo(const EncodableMap& arguments, MethodResult& result) {
  const std::string stream_name = GetStringArg(arguments, "streamName");
  const std::string user_id = GetStringArg(arguments, "userId");
  const int32_t render_mode = GetIntArg(arguments, "renderMode");
  // The session record needs the plug-in's lock, which this handler does not take itself; the
  // write is handed to SetUpStream instead. The stream is set up before the library hears its
  // name, so frames under that name find it ready.
  SetUpStream(stream_name, [&stream_name] { SessionInfo::Shared().local_stream_name = stream_name; });
  ZEVOInteract::SetupLocalVideo(kNoWindow, render_mode, user_id.c_str(), stream_name.c_str());
  result.Success();
}

void VantroInteractivePlugin::UpdateLocalStreamName(const EncodableMap& arguments, MethodResult& result) {
  const int32_t source_type = GetIntArg(arguments, "sourceType");
  const std::string stream_name = GetStringArg(arguments, "streamName");
  // The same order as in SetupLocalVideo: the new name is stored and set up first, and only then
  // does the library start to use it.
  SetUpStream(stream_name, [&stream_name] { SessionInfo::Shared().local_stream_name = stream_name; });
  ZEVOInteract::UpdateLocalStreamId(source_type, stream_name.c_str());
  result.Success();
}

// Makes no library call: it drops the renderer and marks the name together with the user id, so
// that a camera frame still on its way is recognised and does not bring the texture back. The mark
// is set in the callback because the marks and the session record share the plug-in's lock.
void VantroInteractivePlugin::RemoveLocalVideo(const EncodableMap& arguments, MethodResult& result) {
  const std::string stream_name = GetStringArg(arguments, "streamName");
  // Camera frames carry the session's user id.
  DropRenderer(video_renderers_, stream_name,
               [this, &stream_name] { removed_streams_.Mark(stream_name, SessionInfo::Shared().user_id); });
  result.Success();
}

void VantroInteractivePlugin::JoinChannel(const EncodableMap& /*arguments*/, MethodResult& result) {
  // Only queues a request, so joining does not wait for the bus. Repeated joins without a leave
  // ask for a single inhibition.
  keep_awake_.Hold();
  ZEVOInteract::JoinChannel();
  result.Success();
}

void VantroInteractivePlugin::SetClientRole(const EncodableMap& arguments, MethodResult& result) {
  ZEVOInteract::SetClientRole(GetIntArg(arguments, "clientRole"));
  result.Success();
}

void VantroInteractivePlugin::StartPreview(const EncodableMap& /*arguments*/, MethodResult& result) {
  ZEVOInteract::StartPreview();
  result.Success();
}

void VantroInteractivePlugin::LeaveChannel(const EncodableMap& /*arguments*/, MethodResult& result) {
  // Given back before the library is told to leave; it does nothing when no inhibition was asked
  // for.
  keep_awake_.Release();
  ZEVOInteract::LeaveChannel();
  result.Success();
}

// The order matters. The render callbacks are taken back first, then the engine is released, and
// only then are the marks and textures dropped, so that no frame of the old engine can make a
// texture again after the clean-up.
void VantroInteractivePlugin::Destory(const EncodableMap& /*arguments*/, MethodResult& result) {
  ZEVOInteract::SetLocalVideoRenderCallback(nullptr);
  ZEVOInteract::SetRemoteVideoRenderCallback(nullptr);
  ZEVOInteract::ReleaseEngine();
  engine_loaded_ = false;
  {
    // The released engine hands over no more frames.
    std::lock_guard lock(mutex_);
    // Marks only guard against late frames. Kept any longer, they could hold back a stream of the
    // same name in the next engine.
    removed_streams_.Clear();
  }
  // The three maps are emptied one by one: streams, screen thumbnails and window thumbnails.
  DropAllRenderers(video_renderers_);
  DropAllRenderers(screen_thumbnails_);
  DropAllRenderers(window_thumbnails_);
  result.Success();
}

void VantroInteractivePlugin::DisableVideo(const EncodableMap& /*arguments*/, MethodResult& result) {
  ZEVOInteract::DisableVideo();
  result.Success();
}

void VantroInteractivePlugin::StopPreview(const EncodableMap& /*arguments*/, MethodResult& result) {
  ZEVOInteract::StopPreview();
  result.Success();
}

void VantroInteractivePlugin::SetupRemoteVideo(const EncodableMap& arguments, MethodResult& result) {
  const std::string user_id = GetStringArg(arguments, "userId");
  const std::string stream_name = GetStringArg(arguments, "streamName");
  // No callback here, unlike the local set-up, because the session record keeps only the local
  // stream's name.
  SetUpStream(stream_name);
  ZEVOInteract::SetupRemoteVideo(kNoWindow, kRenderModeFit, user_id.c_str(), stream_name.c_str());
  // With no window given above, the frames have to come to the plug-in, which registered itself as
  // the remote render callback in SetPublicServiceInfo.
  ZEVOInteract::SetRemoteVideoExternalRender(user_id.c_str(), stream_name.c_str());
  result.Success();
}

void VantroInteractivePlugin::RemoveRemoteVideo(const EncodableMap& arguments, MethodResult& result) {
  const std::string user_id = GetStringArg(arguments, "userId");
  const std::string stream_name = GetStringArg(arguments, "streamName");
  // Mind the argument order: the stream name comes first here, but the user id comes first in the
  // two set-up calls. Both are strings, so the compiler would not notice a swap. The library is
  // told before the renderer goes, and the mark then covers frames already under way.
  ZEVOInteract::RemoveRemoteVideo(stream_name.c_str(), user_id.c_str());
  DropRenderer(video_renderers_, stream_name,
               [this, &stream_name, &user_id] { removed_streams_.Mark(stream_name, user_id); });
  result.Success();
}

void VantroInteractivePlugin::MuteLocalVideoStream(const EncodableMap& arguments, MethodResult& result) {
  ZEVOInteract::MuteLocalVideoStream(GetBoolArg(arguments, "mute"));
  result.Success();
}

void VantroInteractivePlugin::IsSpeakerphoneEnabled(const EncodableMap& /*arguments*/, MethodResult& result) {
  std::printf("[Plugin] nonsupport");
  // The answer is a success without a value, so the caller gets neither true nor false.
  result.Success();
}

void VantroInteractivePlugin::EnableAudioVolumeIndication(const EncodableMap& arguments, MethodResult& result) {
  ZEVOInteract::EnableAudioVolumeIndication(GetIntArg(arguments, "interval"), GetIntArg(arguments, "smooth"));
  result.Success();
}

void VantroInteractivePlugin::MuteLocalAudioStream(const EncodableMap& arguments, MethodResult& result) {
  ZEVOInteract::MuteLocalAudioStream(GetBoolArg(arguments, "mute"));
  result.Success();
}

void VantroInteractivePlugin::StartScreenCapture(const EncodableMap& arguments, MethodResult& result) {
  const std::string user_id = GetStringArg(arguments, "userId");
  const std::string stream_name = GetStringArg(arguments, "streamName");
  const int32_t source_type = GetIntArg(arguments, "sourceType");
  const EncodableMap options = GetMapArg(arguments, "options");
  // Both ids are read from the nested options map, but only the one that fits the source type is
  // used; any type other than 1 or 2 gives source 0.
  const int64_t source_id =
      CaptureSourceId(source_type, GetIntArg(options, "screenId"), GetIntArg(options, "windowId"));
  const int32_t width = GetIntArg(options, "width");
  const int32_t height = GetIntArg(options, "height");
  const int32_t fps = GetIntArg(options, "fps");
  const int32_t bitrate = GetIntArg(options, "bitrate");
  // If one figure is 0 or less this text is "null", while SetScreenCaptureConfig below still gets
  // the four numbers as they came.
  const std::string options_text = BuildCaptureOptionsText(width, height, fps, bitrate);
  // The flag is raised as part of the set-up, before the capture starts, so the first captured
  // frame already finds it true.
  SetUpStream(stream_name, [this] { capture_active_ = true; });
  // Registered before the start, so that no early frame is missed.
  ZEVOInteract::SetScreenCaptureVideoRenderCallback(this);
  ZEVOInteract::SetScreenCaptureConfig(width, height, fps, bitrate);
  ZEVOInteract::StartScreenCapture(user_id.c_str(), stream_name.c_str(), source_type, source_id, kNoWindow,
                                   kRenderModeFit, options_text.c_str());
  result.Success();
}

void VantroInteractivePlugin::StopScreenCapture(const EncodableMap& arguments, MethodResult& result) {
  // Unlike the camera and remote streams, a capture leaves no mark in removed_streams_; the
  // lowered flag records its end instead. Both changes come before the library is told to stop, so
  // frames may still arrive in between.
  DropRenderer(video_renderers_, GetStringArg(arguments, "streamName"), [this] { capture_active_ = false; });
  ZEVOInteract::StopScreenCapture();
  result.Success();
}

void VantroInteractivePlugin::StartScreenCapturePublish(const EncodableMap& /*arguments*/, MethodResult& result) {
  ZEVOInteract::StartScreenCapturePublish(nullptr);
  result.Success();
}

void VantroInteractivePlugin::StopScreenCapturePublish(const EncodableMap& /*arguments*/, MethodResult& result) {
  ZEVOInteract::StopScreenCapturePublish();
  result.Success();
}

// Switches a capture to another screen or window. Only the source changes: the renderer,
// capture_active_ and the size, rate and bitrate settings stay as StartScreenCapture left them.
void VantroInteractivePlugin::ResetExtraStreamSource(const EncodableMap& arguments, MethodResult& result) {
  const std::string user_id = GetStringArg(arguments, "userId");
  const std::string stream_name = GetStringArg(arguments, "streamName");
  const int32_t source_type = GetIntArg(arguments, "sourceType");
  const EncodableMap options = GetMapArg(arguments, "options");
  ZEVOInteract::UpdateScreenCaptureSource(
      user_id.c_str(), stream_name.c_str(), source_type,
      CaptureSourceId(source_type, GetIntArg(options, "screenId"), GetIntArg(options, "windowId")));
  result.Success();
}

void VantroInteractivePlugin::GetScreenList(const EncodableMap& /*arguments*/, MethodResult& result) {
  // The same registration as in StartScreenCapture, made here too because an application may list
  // the screens before it starts a capture.
  ZEVOInteract::SetScreenCaptureVideoRenderCallback(this);
  ZEVOInteract::GetScreenCaptureScreenSourceList();
  // The answer carries no list; it only says that the request was made.
  result.Success();
}

void VantroInteractivePlugin::GetWindowList(const EncodableMap& /*arguments*/, MethodResult& result) {
  ZEVOInteract::GetScreenCaptureWindowSourceList();
  result.Success();
}

void VantroInteractivePlugin::ClearScreenList(const EncodableMap& /*arguments*/, MethodResult& result) {
  // Touches the screen thumbnails alone; the window thumbnails and the video streams have their
  // own maps.
  DropAllRenderers(screen_thumbnails_);
  result.Success();
}

void VantroInteractivePlugin::ClearWindowList(const EncodableMap& /*arguments*/, MethodResult& result) {
  DropAllRenderers(window_thumbnails_);
  result.Success();
}

void VantroInteractivePlugin::GetVideoDeviceList(const EncodableMap& /*arguments*/, MethodResult& result) {
  // Starts at 0, so a call that leaves it alone gives an empty list.
  int32_t count = 0;
  ZEVO::INTERACT::DeviceInfo* devices = ZEVOInteract::GetVideoDeviceList(&count);
  // DeviceList also frees the array, so the pointer must not be used after this line.
  result.Success(DeviceList(devices, count));
}

void VantroInteractivePlugin::GetAudioDeviceList(const EncodableMap& arguments, MethodResult& result) {
  int32_t count = 0;
  // The count is filled by this call, so it has to finish before DeviceList reads the count in the
  // next statement.
  ZEVO::INTERACT::DeviceInfo* devices = ZEVOInteract::GetAudioDeviceList(GetIntArg(arguments, "deviceType"), &count);
  result.Success(DeviceList(devices, count));
}

void VantroInteractivePlugin::SetVideoDevice(const EncodableMap& arguments, MethodResult& result) {
  const std::string device_id = GetStringArg(arguments, "deviceId");
  // The library's 0 becomes true and any other code false; the code itself does not reach the
  // application.
  result.Success(ZEVOInteract::SetVideoDevice(device_id.c_str()) == 0);
}

void VantroInteractivePlugin::GetVideoDevice(const EncodableMap& /*arguments*/, MethodResult& result) {
  // Zeroed, and the library is told of one byte less than there is, so the last byte stays NUL. If
  // nothing is written, the answer is an empty text.
  char buffer[256] = {};
  ZEVOInteract::GetVideoDevice(buffer, 255);
  result.Success(FieldText(buffer));
}

void VantroInteractivePlugin::SetAudioDevice(const EncodableMap& arguments, MethodResult& result) {
  const std::string device_id = GetStringArg(arguments, "deviceId");
  ZEVOInteract::SetAudioDevice(GetIntArg(arguments, "deviceType"), device_id.c_str());
  // A plain success, without the true or false that SetVideoDevice answers.
  result.Success();
}

}  // namespace zevo_interact_plugin
