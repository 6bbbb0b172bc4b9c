// The plug-in's life and the dispatch of the channel's 46 methods.
#include "vantro_interactive_plugin.h"

#include <algorithm>
#include <cstdio>

#include "argument_log_text.h"
#include "log_text.h"
#include "plugin_arguments/argument_getters.h"
#include "zevo_interact/zevo_interact.h"

namespace zevo_interact_plugin {

using ZEVO::INTERACT::ZEVOInteract;

// In the order in which calls are matched; the flag marks the methods that
// refuse an empty argument map.
const std::array<VantroInteractivePlugin::Method, 46> VantroInteractivePlugin::kMethods = {{
    {"coreOnAppStart", false, &VantroInteractivePlugin::Acknowledge},
    {"setLogLevel", false, &VantroInteractivePlugin::Acknowledge},
    {"setPublicServiceInfo", true, &VantroInteractivePlugin::SetPublicServiceInfo},
    {"loadEngineData", true, &VantroInteractivePlugin::LoadEngineData},
    {"enableVideo", false, &VantroInteractivePlugin::EnableVideo},
    {"enableLocalVideo", true, &VantroInteractivePlugin::EnableLocalVideo},
    {"setVideoProfile", true, &VantroInteractivePlugin::SetVideoProfile},
    {"setVideoEncoderConfiguration", true, &VantroInteractivePlugin::SetVideoEncoderConfiguration},
    {"setupLocalVideo", true, &VantroInteractivePlugin::SetupLocalVideo},
    {"updateLocalStreamName", true, &VantroInteractivePlugin::UpdateLocalStreamName},
    {"removeLocalVideo", true, &VantroInteractivePlugin::RemoveLocalVideo},
    {"joinChannel", false, &VantroInteractivePlugin::JoinChannel},
    {"setClientRole", true, &VantroInteractivePlugin::SetClientRole},
    {"startPreview", false, &VantroInteractivePlugin::StartPreview},
    {"leaveChannel", false, &VantroInteractivePlugin::LeaveChannel},
    {"destory", false, &VantroInteractivePlugin::Destory},
    {"enableTestEnvironment", true, &VantroInteractivePlugin::Acknowledge},
    {"disableVideo", false, &VantroInteractivePlugin::DisableVideo},
    {"stopPreview", false, &VantroInteractivePlugin::StopPreview},
    {"setupRemoteVideo", true, &VantroInteractivePlugin::SetupRemoteVideo},
    {"removeRemoteVideo", true, &VantroInteractivePlugin::RemoveRemoteVideo},
    {"muteLocalVideoStream", true, &VantroInteractivePlugin::MuteLocalVideoStream},
    {"muteAllRemoteVideoStreams", true, &VantroInteractivePlugin::Acknowledge},
    {"muteRemoteVideoStream", true, &VantroInteractivePlugin::Acknowledge},
    {"isSpeakerphoneEnabled", false, &VantroInteractivePlugin::IsSpeakerphoneEnabled},
    {"setAudioProfile", true, &VantroInteractivePlugin::Acknowledge},
    {"adjustRecordingSignalVolume", true, &VantroInteractivePlugin::Acknowledge},
    {"enableAudioVolumeIndication", true, &VantroInteractivePlugin::EnableAudioVolumeIndication},
    {"muteLocalAudioStream", true, &VantroInteractivePlugin::MuteLocalAudioStream},
    {"muteRemoteAudioStream", true, &VantroInteractivePlugin::Acknowledge},
    {"muteAllRemoteAudioStreams", true, &VantroInteractivePlugin::Acknowledge},
    {"enableInEarMonitoring", true, &VantroInteractivePlugin::Acknowledge},
    {"startScreenCapture", true, &VantroInteractivePlugin::StartScreenCapture},
    {"stopScreenCapture", true, &VantroInteractivePlugin::StopScreenCapture},
    {"startScreenCapturePublish", true, &VantroInteractivePlugin::StartScreenCapturePublish},
    {"stopScreenCapturePublish", false, &VantroInteractivePlugin::StopScreenCapturePublish},
    {"resetExtraStreamSource", true, &VantroInteractivePlugin::ResetExtraStreamSource},
    {"getScreenList", false, &VantroInteractivePlugin::GetScreenList},
    {"getWindowList", false, &VantroInteractivePlugin::GetWindowList},
    {"clearScreenList", false, &VantroInteractivePlugin::ClearScreenList},
    {"clearWindowList", false, &VantroInteractivePlugin::ClearWindowList},
    {"getVideoDeviceList", false, &VantroInteractivePlugin::GetVideoDeviceList},
    {"getAudioDeviceList", true, &VantroInteractivePlugin::GetAudioDeviceList},
    {"setVideoDevice", true, &VantroInteractivePlugin::SetVideoDevice},
    {"getVideoDevice", false, &VantroInteractivePlugin::GetVideoDevice},
    {"setAudioDevice", true, &VantroInteractivePlugin::SetAudioDevice},
}};

// The plug-in owns its channel and the registrar owns the plug-in, so the handler keeps only a raw
// pointer. That pointer stays good after the move into the registrar, because moving a unique_ptr
// leaves the object where it is.
void VantroInteractivePlugin::RegisterWithRegistrar(toolkit::PluginRegistrar* registrar) {
  auto channel = std::make_unique<toolkit::MethodChannel>(registrar->messenger(), "com.zevocast.interactive");
  auto plugin = std::make_unique<VantroInteractivePlugin>(registrar, std::move(channel));
  // The local `channel` is empty since the constructor took it, so the channel is reached through
  // listener_.
  plugin->listener_.channel().SetMethodCallHandler(
      [plugin = plugin.get()](const toolkit::MethodCall& call, std::unique_ptr<toolkit::MethodResult> result) {
        plugin->HandleMethodCall(call, std::move(result));
      });
  // Comes last, as `plugin` is null after the move.
  registrar->AddPlugin(std::move(plugin));
}

// The registrar must not be null, and it has to outlive the plug-in: registrar_ is used again
// whenever a first frame or thumbnail needs the texture registrar.
VantroInteractivePlugin::VantroInteractivePlugin(toolkit::PluginRegistrar* registrar,
                                                 std::unique_ptr<toolkit::MethodChannel> channel)
    : listener_(std::move(channel), *registrar->task_runner()), registrar_(registrar) {}

// The order matters: first no more calls, then no more library callbacks, then the renderers.
// Dropped earlier, a renderer could be made again by a frame still arriving, and its texture would
// stay registered.
VantroInteractivePlugin::~VantroInteractivePlugin() {
  // The handler holds a raw pointer to this object, so it goes before anything is taken down.
  listener_.channel().SetMethodCallHandler(nullptr);
  // The library keeps its interfaces until told otherwise: once these return,
  // none of its threads is inside this object or will enter it.
  ZEVOInteract::SetLocalVideoRenderCallback(nullptr);
  // mutex_ is not held around these calls: a callback they wait for may itself be waiting for that
  // lock, as OnRemoteVideoFrame does on its way into RenderVideoFrame, and neither side would move
  // on.
  ZEVOInteract::SetRemoteVideoRenderCallback(nullptr);
  ZEVOInteract::SetScreenCaptureVideoRenderCallback(nullptr);
  // Detaching the frame hooks does not stop the event interface; releasing the engine does. The
  // flag needs no lock, being used on the platform thread only.
  if (engine_loaded_) ZEVOInteract::ReleaseEngine();
  // Letting the maps be destroyed would not be enough, since a renderer's destructor only writes a
  // log line and leaves its texture registered.
  DropAllRenderers(video_renderers_);
  DropAllRenderers(screen_thumbnails_);
  DropAllRenderers(window_thumbnails_);
}

// Each way out gives one answer: bad arguments, not implemented, the refusal of an empty map, or
// the handler's own. Handlers get `result` by reference and it is freed when this method returns,
// so they have to answer before they return and must not keep it.
void VantroInteractivePlugin::HandleMethodCall(const toolkit::MethodCall& call,
                                               std::unique_ptr<toolkit::MethodResult> result) {
  const std::string& method = call.method_name();
  // Null stands for arguments of the wrong kind and ends the call here; an empty map is a
  // different case and goes on to the table.
  const toolkit::EncodableMap* arguments = plugin_arguments::ArgumentMapOrEmpty(call);
  if (arguments == nullptr) {
    std::printf("[Plugin] %s: arguments that are not a map are refused\n", EscapeLogText(method).c_str());
    return plugin_arguments::ReplyBadArguments(*result);
  }
  // Written before the lookup, so that an unknown method leaves its name and arguments in the log;
  // the "nonsupport" line names neither.
  std::printf("[Plugin] %s: %s \n", EscapeLogText(method).c_str(), ArgumentsToLogText(*arguments).c_str());
  // The match is exact and case-sensitive, and the first entry wins: "destory" is found, "destroy"
  // is not.
  const auto entry =
      std::find_if(kMethods.begin(), kMethods.end(), [&](const Method& candidate) { return candidate.name == method; });
  if (entry == kMethods.end()) {
    std::printf("[Plugin] nonsupport\n");
    return result->NotImplemented();
  }
  // With an empty map, "setClientRole" is refused here, while "joinChannel" has the flag off and
  // reaches its handler. Only emptiness is tested, so a map with other keys than the handler
  // expects still gets through. When the refusal returns true the answer has been given, and a
  // second one must not follow.
  if (entry->needs_arguments && plugin_arguments::RefuseEmptyArguments(*arguments, *result)) return;
  (this->*(entry->handler))(*arguments, *result);
}

}  // namespace zevo_interact_plugin
