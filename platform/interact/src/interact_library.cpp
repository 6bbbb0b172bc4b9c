// The library's exported functions: each is logged and handed to the simulation.
#include <cstdio>

#include "interact_simulation.h"
#include "zevo_interact/zevo_interact.h"

namespace ZEVO::INTERACT {
namespace {

using Kind = Simulation::DeviceKind;

// Forms the thin layer between the exported static functions and the one simulation instance. A
// call's arguments are turned into text and recorded first; then the call goes on, and the
// simulation's result comes back unchanged. Because recording comes first, refused calls and calls
// with bad arguments appear in the log too. No state is kept here, and a few functions answer by
// themselves after checking an argument. Some arguments go no further than the log, which is then
// where a test can see them.
InteractSimulation& Sim() { return InteractSimulation::Instance(); }

// The texts are copies made during the call, so a log entry stays valid after the caller has freed
// its own buffers.
void Log(std::string name, std::vector<std::string> arguments = {}) {
  Sim().call_log().Record(std::move(name), std::move(arguments));
}

std::string Text(const char* text) { return CallLog::Text(text); }
std::string Int(int64_t value) { return CallLog::Int(value); }
std::string Bool(bool value) { return CallLog::Bool(value); }
std::string Pointer(const void* pointer) { return CallLog::Pointer(pointer); }

}  // namespace

int32_t ZEVOInteract::SetPublicServiceInfo(const char* serviceName, const char* appKey, const char* userSign,
                                           const char* channelId, const char* extraJson) {
  Log("SetPublicServiceInfo", {Text(serviceName), Text(appKey), Text(userSign), Text(channelId), Text(extraJson)});
  // Only null is refused: an empty text passes, and a null extraJson is allowed. The values are
  // not handed to the simulation, so they have no effect on a later LoadEngine.
  return serviceName != nullptr && appKey != nullptr && userSign != nullptr && channelId != nullptr ? 0 : -2;
}

int32_t ZEVOInteract::LoadEngine(const char* roomId, const char* userId, const char* sessionId, const char* optionJson,
                                 IZEVOInteractCallback* events) {
  Log("LoadEngine", {Text(roomId), Text(userId), Text(sessionId), Text(optionJson), Pointer(events)});
  // The session id and the options are only logged; room, user and event interface are what the
  // simulation gets.
  return Sim().LoadEngine(roomId, userId, events);
}

int32_t ZEVOInteract::ReleaseEngine() {
  Log("ReleaseEngine");
  // Releasing promises that no callback is running when it returns, so a call from inside one
  // would have to wait for itself. Two checks cover this: the scheduler is asked about the current
  // thread, and callback_depth, which is thread-local, is above zero while this thread is inside a
  // callback slot's call. The refusal leaves the engine loaded.
  if (Scheduler::OnLibraryThread() || callback_depth > 0) {
    std::fprintf(stderr, "[zevo_interact] ReleaseEngine from inside a callback is refused\n");
    return -1;
  }
  return Sim().ReleaseEngine();
}

int32_t ZEVOInteract::JoinChannel() {
  Log("JoinChannel");
  return Sim().JoinChannel();
}

int32_t ZEVOInteract::LeaveChannel() {
  Log("LeaveChannel");
  return Sim().LeaveChannel();
}

int32_t ZEVOInteract::SetClientRole(int32_t role) {
  Log("SetClientRole", {Int(role)});
  return Sim().SetClientRole(role);
}

int32_t ZEVOInteract::EnableVideo() {
  Log("EnableVideo");
  // DisableVideo uses the same simulation call with false. EnableLocalVideo has its own, so the
  // camera can be switched without touching this setting.
  return Sim().EnableVideo(true);
}

int32_t ZEVOInteract::DisableVideo() {
  Log("DisableVideo");
  return Sim().EnableVideo(false);
}

int32_t ZEVOInteract::EnableLocalVideo(bool enabled) {
  Log("EnableLocalVideo", {Bool(enabled)});
  return Sim().EnableLocalVideo(enabled);
}

int32_t ZEVOInteract::StartPreview() {
  Log("StartPreview");
  return Sim().SetPreview(true);
}

int32_t ZEVOInteract::StopPreview() {
  Log("StopPreview");
  return Sim().SetPreview(false);
}

int32_t ZEVOInteract::MuteLocalVideoStream(bool mute) {
  Log("MuteLocalVideoStream", {Bool(mute)});
  return Sim().MuteLocalVideoStream(mute);
}

int32_t ZEVOInteract::MuteLocalAudioStream(bool mute) {
  Log("MuteLocalAudioStream", {Bool(mute)});
  return Sim().MuteLocalAudioStream(mute);
}

int32_t ZEVOInteract::EnableAudioVolumeIndication(int32_t intervalMs, int32_t smooth) {
  Log("EnableAudioVolumeIndication", {Int(intervalMs), Int(smooth)});
  // The smoothing value is only logged; just the interval reaches the simulation.
  return Sim().EnableAudioVolumeIndication(intervalMs);
}

int32_t ZEVOInteract::SetVideoProfile(int32_t profile, bool swapWidthAndHeight) {
  Log("SetVideoProfile", {Int(profile), Bool(swapWidthAndHeight)});
  // Any profile from 0 up is accepted and -1, for example, gives -2. Neither argument changes the
  // simulated camera; its size and frame rate are passed on by SetVideoProfileEx.
  return profile >= 0 ? 0 : -2;
}

int32_t ZEVOInteract::SetVideoProfileEx(int32_t width, int32_t height, int32_t frameRate, int32_t bitrate) {
  Log("SetVideoProfileEx", {Int(width), Int(height), Int(frameRate), Int(bitrate)});
  return Sim().SetVideoProfileEx(width, height, frameRate, bitrate);
}

int32_t ZEVOInteract::SetVideoFormatPreference(int32_t format) {
  Log("SetVideoFormatPreference", {Int(format)});
  return Sim().SetVideoFormatPreference(format);
}

int32_t ZEVOInteract::SetupLocalVideo(void* window, int32_t renderMode, const char* uid, const char* streamName) {
  Log("SetupLocalVideo", {Pointer(window), Int(renderMode), Text(uid), Text(streamName)});
  // Window and render mode end in the log, as they do for SetupRemoteVideo: nothing is drawn into
  // the window from here.
  return Sim().SetupLocalVideo(uid, streamName);
}

int32_t ZEVOInteract::UpdateLocalStreamId(int32_t sourceType, const char* streamName) {
  Log("UpdateLocalStreamId", {Int(sourceType), Text(streamName)});
  return Sim().UpdateLocalStreamId(sourceType, streamName);
}

int32_t ZEVOInteract::SetupRemoteVideo(void* window, int32_t renderMode, const char* uid, const char* streamName) {
  Log("SetupRemoteVideo", {Pointer(window), Int(renderMode), Text(uid), Text(streamName)});
  return Sim().SetupRemoteVideo(uid, streamName);
}

int32_t ZEVOInteract::SetRemoteVideoExternalRender(const char* uid, const char* streamName) {
  Log("SetRemoteVideoExternalRender", {Text(uid), Text(streamName)});
  return Sim().SetRemoteVideoExternalRender(uid, streamName);
}

int32_t ZEVOInteract::RemoveRemoteVideo(const char* streamName, const char* uid) {
  Log("RemoveRemoteVideo", {Text(streamName), Text(uid)});
  // The stream name comes first here, the reverse of SetupRemoteVideo, and both are texts, so the
  // compiler does not notice a swap. The simulation finds the stream by its name alone; the uid is
  // only logged.
  return Sim().RemoveRemoteVideo(streamName);
}

int32_t ZEVOInteract::SetLocalVideoRenderCallback(IZEVOInteractLocalVideoRenderCallback* callback) {
  Log("SetLocalVideoRenderCallback", {Pointer(callback)});
  return Sim().SetLocalVideoRenderCallback(callback);
}

int32_t ZEVOInteract::SetRemoteVideoRenderCallback(IZEVOInteractRemoteVideoRenderCallback* callback) {
  Log("SetRemoteVideoRenderCallback", {Pointer(callback)});
  return Sim().SetRemoteVideoRenderCallback(callback);
}

int32_t ZEVOInteract::SetScreenCaptureVideoRenderCallback(IZEVOInteractLocalVideoRenderCallback* callback) {
  Log("SetScreenCaptureVideoRenderCallback", {Pointer(callback)});
  return Sim().SetScreenCaptureVideoRenderCallback(callback);
}

int32_t ZEVOInteract::SetScreenCaptureConfig(int32_t width, int32_t height, int32_t fps, int32_t bitrate) {
  Log("SetScreenCaptureConfig", {Int(width), Int(height), Int(fps), Int(bitrate)});
  // The bit rate is logged but not passed on.
  return Sim().SetScreenCaptureConfig(width, height, fps);
}

int32_t ZEVOInteract::StartScreenCapture(const char* uid, const char* streamName, int32_t sourceType, int64_t sourceId,
                                         void* window, int32_t renderMode, const char* optionsJson) {
  // Int takes 64 bits, so a large window id is logged whole.
  Log("StartScreenCapture", {Text(uid), Text(streamName), Int(sourceType), Int(sourceId), Pointer(window),
                             Int(renderMode), Text(optionsJson)});
  return Sim().StartScreenCapture(uid, streamName, sourceType, sourceId);
}

int32_t ZEVOInteract::UpdateScreenCaptureSource(const char* uid, const char* streamName, int32_t sourceType,
                                                int64_t sourceId) {
  Log("UpdateScreenCaptureSource", {Text(uid), Text(streamName), Int(sourceType), Int(sourceId)});
  return Sim().UpdateScreenCaptureSource(uid, streamName, sourceType, sourceId);
}

int32_t ZEVOInteract::StopScreenCapture() {
  Log("StopScreenCapture");
  return Sim().StopScreenCapture();
}

int32_t ZEVOInteract::StartScreenCapturePublish(const char* optionsJson) {
  Log("StartScreenCapturePublish", {Text(optionsJson)});
  // The options are only logged. Publishing has its own switch, so StopScreenCapturePublish ends
  // it without going through StopScreenCapture.
  return Sim().SetScreenCapturePublish(true);
}

int32_t ZEVOInteract::StopScreenCapturePublish() {
  Log("StopScreenCapturePublish");
  return Sim().SetScreenCapturePublish(false);
}

int32_t ZEVOInteract::GetScreenCaptureScreenSourceList() {
  Log("GetScreenCaptureScreenSourceList");
  return Sim().GetScreenSourceList();
}

int32_t ZEVOInteract::GetScreenCaptureWindowSourceList() {
  Log("GetScreenCaptureWindowSourceList");
  return Sim().GetWindowSourceList();
}

DeviceInfo* ZEVOInteract::GetVideoDeviceList(int32_t* count) {
  Log("GetVideoDeviceList", {Pointer(count)});
  return Sim().GetDeviceList(Kind::kCamera, count);
}

DeviceInfo* ZEVOInteract::GetAudioDeviceList(int32_t deviceType, int32_t* count) {
  Log("GetAudioDeviceList", {Int(deviceType), Pointer(count)});
  if (deviceType != kAudioDeviceRecording && deviceType != kAudioDevicePlayout) {
    // A type other than 0 or 1 gives an empty answer instead of an error code, and the count is
    // set so that a caller's loop over the result runs zero times. A null count is tolerated.
    if (count != nullptr) *count = 0;
    return nullptr;
  }
  // After the check above, whatever is not recording must be playout: 0 asks for microphones, 1
  // for speakers.
  return Sim().GetDeviceList(deviceType == kAudioDeviceRecording ? Kind::kMicrophone : Kind::kSpeaker, count);
}

void ZEVOInteract::FreeDeviceList(DeviceInfo* devices) {
  Log("FreeDeviceList", {Pointer(devices)});
  // The array must come from one of the two list functions, since delete[] needs the matching
  // new[]. Freeing it here keeps both ends inside the library, whatever runtime the caller uses.
  // Null, the answer for an empty list, is fine, but handing back the same array twice is not.
  delete[] devices;
}

int32_t ZEVOInteract::GetVideoDevice(char* buffer, int32_t size) {
  Log("GetVideoDevice", {Pointer(buffer), Int(size)});
  return Sim().GetVideoDevice(buffer, size);
}

int32_t ZEVOInteract::SetVideoDevice(const char* deviceId) {
  Log("SetVideoDevice", {Text(deviceId)});
  return Sim().ChooseDevice(Kind::kCamera, deviceId);
}

int32_t ZEVOInteract::SetAudioDevice(int32_t deviceType, const char* deviceId) {
  Log("SetAudioDevice", {Int(deviceType), Text(deviceId)});
  // Without this check a type such as 2 would fall through to the speakers below. The device id
  // itself is left to the simulation to judge.
  if (deviceType != kAudioDeviceRecording && deviceType != kAudioDevicePlayout) return -2;
  return Sim().ChooseDevice(deviceType == kAudioDeviceRecording ? Kind::kMicrophone : Kind::kSpeaker, deviceId);
}

}  // namespace ZEVO::INTERACT
