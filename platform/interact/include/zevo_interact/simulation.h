// Control of the simulation behind the real-time interaction library, for
// tests and the local demo: the log of every library call, the clock, and
// what the other side of a real-time service would do (remote users and their
// streams, lost connections, errors, device changes ...).
//
//   namespace sim = ZEVO::INTERACT::Simulation;
//   sim::Reset();
//   sim::UseManualClock(true);
//   ... the code under test calls LoadEngine, JoinChannel, SetupRemoteVideo ...
//   sim::Advance(std::chrono::milliseconds(40));        // the answers arrive
//   sim::InjectUserJoined("teacher-2");
//   sim::Advance(std::chrono::seconds(1));               // ... and 15 frames of each stream
//   EXPECT_EQ(sim::TakeCallLog()[0], (sim::LibraryCall{"JoinChannel", {}}));
//
// The simulated service: LoadEngine, JoinChannel, LeaveChannel and
// SetClientRole answer on the library's event thread after the reply delay
// (40 ms at first); so do the screen and window lists, publications
// (OnRelaySN, OnExtraStreamPublishSuccess) and everything injected here, all
// in the order they were caused. Frames are RGBA test patterns with a moving
// bar and a running clock: the camera at the frame rate of SetVideoProfileEx
// (15 fps at first) while previewing with video enabled; each remote stream
// set up, while the channel is joined and its user neither left nor muted its
// video, at the remote frame rate, on four decoding threads; the screen or
// window capture at its configured rate. Statistics come every two seconds
// while joined, with JSON texts.
//
// The fixed virtual devices: cameras "camera-0" and "camera-1", microphones
// "microphone-0" and "microphone-1", speakers "speaker-0" and "speaker-1";
// screens 1 (1920x1080) and 2 (1280x1024); windows 65552 (the classroom's own
// window, listed first), 131090 and 196628.
//
// Every function may be called from any thread but a library thread; the
// injections return false, and do nothing, when no engine is loaded.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include "zevo_interact/export.h"
#include "zevo_interact/interact_callbacks.h"

namespace ZEVO::INTERACT::Simulation {

// One call of the library as the call log keeps it. Arguments in order: texts
// as given ("(null)" for a null text), integers in decimal, booleans "true" or
// "false", other pointers (windows, callback interfaces, buffers) "null" or "set".
struct LibraryCall {
  std::string name;
  std::vector<std::string> arguments;

  bool operator==(const LibraryCall& other) const = default;
};
ZEVO_INTERACT_EXPORT std::ostream& operator<<(std::ostream& out, const LibraryCall& call);

enum class DeviceKind { kCamera, kMicrophone, kSpeaker };
enum class FrameSource { kCamera, kRemote, kScreenCapture };

// Frames handed to the render callbacks and the CPU time the callbacks took
// on the library's threads.
struct FrameDeliveries {
  int64_t frames = 0;
  std::chrono::nanoseconds inside_callbacks{0};
};

struct Speaker {
  std::string uid;
  int32_t volume = 0;
};

// --- Set-up ---
// Releases the engine, detaches the frame hooks, empties the call log and
// brings back every default: real clock, 40 ms replies, automatic replies,
// 15 fps remote streams, the fixed devices, screens and windows.
ZEVO_INTERACT_EXPORT void Reset();
// Zero delivers each answer as soon as the event thread gets to it.
ZEVO_INTERACT_EXPORT void SetReplyDelay(std::chrono::milliseconds delay);
// Off: LoadEngine, JoinChannel, LeaveChannel and SetClientRole are not
// answered; the Inject functions below stand in for the answers.
ZEVO_INTERACT_EXPORT void SetAutomaticReplies(bool automatic);
// The manual clock stands still until Advance; every delay, frame and
// statistics period then counts in its time.
ZEVO_INTERACT_EXPORT void UseManualClock(bool manual);
// Moves the manual clock and returns once every answer, event and frame that
// is due by then has been delivered (with the real clock: only the waiting).
ZEVO_INTERACT_EXPORT void Advance(std::chrono::milliseconds step);
ZEVO_INTERACT_EXPORT void SetRemoteFrameRate(int32_t fps);
// Zero: no statistics.
ZEVO_INTERACT_EXPORT void SetStatisticsInterval(std::chrono::milliseconds interval);
// From now on the frames of `source` are painted but not handed over, as
// frames a decoding thread has in hand, until ReleaseHeldFrames: frames still
// on their way when the application removes their stream or stops a capture.
ZEVO_INTERACT_EXPORT void HoldFrames(FrameSource source);
// Stops holding and hands the held frames over, in order, on the library's
// thread of their source (with the manual clock: at the next Advance), to the
// frame hook attached then.
ZEVO_INTERACT_EXPORT void ReleaseHeldFrames();

// --- Observation ---
ZEVO_INTERACT_EXPORT std::vector<LibraryCall> CallLog();
// The log so far; the log is empty afterwards.
ZEVO_INTERACT_EXPORT std::vector<LibraryCall> TakeCallLog();
ZEVO_INTERACT_EXPORT FrameDeliveries Deliveries(FrameSource source);
ZEVO_INTERACT_EXPORT bool EngineLoaded();
ZEVO_INTERACT_EXPORT bool ChannelJoined();

// --- Injection: delivered on the event thread after the reply delay ---
// Any event with any arguments; `event` runs on the event thread.
ZEVO_INTERACT_EXPORT bool InjectEvent(std::function<void(IZEVOInteractCallback& events)> event);
// The answers that SetAutomaticReplies(false) holds back, with their effect
// on the channel (joined, left, the role that publishes).
ZEVO_INTERACT_EXPORT bool InjectEngineLoaded();
ZEVO_INTERACT_EXPORT bool InjectJoinChannelSuccess();
ZEVO_INTERACT_EXPORT bool InjectLeaveChannel();
ZEVO_INTERACT_EXPORT bool InjectClientRoleChanged(int32_t newRole);
ZEVO_INTERACT_EXPORT bool InjectError(int32_t error);
ZEVO_INTERACT_EXPORT bool InjectConnectionInterrupted();
// The channel is left: remote frames stop and the own streams are unpublished.
ZEVO_INTERACT_EXPORT bool InjectConnectionLost();
ZEVO_INTERACT_EXPORT bool InjectUserJoined(const std::string& uid);
// The user's streams stop until the user joins again.
ZEVO_INTERACT_EXPORT bool InjectUserOffline(const std::string& uid);
ZEVO_INTERACT_EXPORT bool InjectUserMuteAudio(const std::string& uid, const std::string& streamName, bool muted);
// Muted or disabled video: the user's streams stop until unmuted and enabled.
ZEVO_INTERACT_EXPORT bool InjectUserMuteVideo(const std::string& uid, const std::string& streamName, bool muted);
ZEVO_INTERACT_EXPORT bool InjectUserEnableVideo(const std::string& uid, const std::string& streamName, bool enabled);
// The size of a remote stream's frames (640x360 at first); OnVideoSizeChanged
// when the stream is set up. Needs no engine.
ZEVO_INTERACT_EXPORT void SetRemoteStreamSize(const std::string& streamName, int32_t width, int32_t height);
ZEVO_INTERACT_EXPORT bool InjectExtraStreamEvent(const std::string& uid, const std::string& streamName, int32_t event);
ZEVO_INTERACT_EXPORT bool InjectStreamPublishFailed(const std::string& uid, const std::string& streamName,
                                                    int32_t sourceType);
// The next publication of the own camera or capture fails with
// OnStreamPublishFailed instead of OnRelaySN.
ZEVO_INTERACT_EXPORT void FailNextPublish();
ZEVO_INTERACT_EXPORT bool InjectLocalVideoStats(int32_t bitrate, int32_t frameRate, int32_t width, int32_t height,
                                                const std::string& statsJson);
ZEVO_INTERACT_EXPORT bool InjectRemoteVideoStats(const std::string& uid, int32_t width, int32_t height, int32_t bitrate,
                                                 int32_t frameRate, const std::string& statsJson);
ZEVO_INTERACT_EXPORT bool InjectSpeakers(const std::vector<Speaker>& speakers);

// --- Devices and windows (lists change at once; events need an engine) ---
// Adds the device to its list, with OnVideoDeviceStateChanged or
// OnAudioDeviceStateChanged (active).
ZEVO_INTERACT_EXPORT void PlugDevice(DeviceKind kind, const std::string& id, const std::string& name);
// Takes it out of its list (unplugged); false when the list does not hold it.
ZEVO_INTERACT_EXPORT bool UnplugDevice(DeviceKind kind, const std::string& id);
ZEVO_INTERACT_EXPORT bool InjectDefaultAudioDeviceChanged(int32_t deviceType, const std::string& deviceId);
// Takes the window out of the window list; a capture of it stops delivering
// frames and reports OnExtraStreamEvent (window gone). False for an unknown window.
ZEVO_INTERACT_EXPORT bool CloseWindow(int64_t windowId);

}  // namespace ZEVO::INTERACT::Simulation
