// The simulated real-time service behind the library's functions: one engine
// at a time with its channel, the own camera, the remote streams, the screen or
// window capture, the devices, and the settings of the control API.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "call_log.h"
#include "callback_slot.h"
#include "scheduler.h"
#include "simulation_state.h"
#include "test_pattern.h"
#include "virtual_devices.h"
#include "zevo_interact/interact_callbacks.h"
#include "zevo_interact/simulation.h"

namespace ZEVO::INTERACT {

class InteractSimulation {
 public:
  using Duration = Scheduler::Duration;
  using Event = std::function<void(IZEVOInteractCallback& events)>;

  // The one simulation of the process.
  static InteractSimulation& Instance();

  InteractSimulation() = default;
  InteractSimulation(const InteractSimulation&) = delete;
  InteractSimulation& operator=(const InteractSimulation&) = delete;

  CallLog& call_log() { return call_log_; }

  // --- The library's functions (zevo_interact.h), without their logging ---
  int32_t LoadEngine(const char* roomId, const char* userId, IZEVOInteractCallback* events);
  int32_t ReleaseEngine();
  int32_t JoinChannel();
  int32_t LeaveChannel();
  int32_t SetClientRole(int32_t role);
  int32_t EnableVideo(bool enabled);
  int32_t EnableLocalVideo(bool enabled);
  int32_t SetPreview(bool previewing);
  int32_t MuteLocalVideoStream(bool mute);
  int32_t MuteLocalAudioStream(bool mute);
  int32_t EnableAudioVolumeIndication(int32_t interval_ms);
  int32_t SetVideoProfileEx(int32_t width, int32_t height, int32_t frame_rate, int32_t bitrate);
  int32_t SetVideoFormatPreference(int32_t format);
  int32_t SetupLocalVideo(const char* uid, const char* stream_name);
  int32_t UpdateLocalStreamId(int32_t source_type, const char* stream_name);
  int32_t SetupRemoteVideo(const char* uid, const char* stream_name);
  int32_t SetRemoteVideoExternalRender(const char* uid, const char* stream_name);
  int32_t RemoveRemoteVideo(const char* stream_name);
  int32_t SetLocalVideoRenderCallback(IZEVOInteractLocalVideoRenderCallback* callback);
  int32_t SetRemoteVideoRenderCallback(IZEVOInteractRemoteVideoRenderCallback* callback);
  int32_t SetScreenCaptureVideoRenderCallback(IZEVOInteractLocalVideoRenderCallback* callback);
  int32_t SetScreenCaptureConfig(int32_t width, int32_t height, int32_t fps);
  int32_t StartScreenCapture(const char* uid, const char* stream_name, int32_t source_type, int64_t source_id);
  int32_t UpdateScreenCaptureSource(const char* uid, const char* stream_name, int32_t source_type, int64_t source_id);
  int32_t StopScreenCapture();
  int32_t SetScreenCapturePublish(bool publish);
  int32_t GetScreenSourceList();
  int32_t GetWindowSourceList();
  DeviceInfo* GetDeviceList(Simulation::DeviceKind kind, int32_t* count);
  int32_t GetVideoDevice(char* buffer, int32_t size);
  int32_t ChooseDevice(Simulation::DeviceKind kind, const char* device_id);

  // --- The control API (simulation.h) ---
  void Reset();
  void SetReplyDelay(Duration delay);
  void SetAutomaticReplies(bool automatic);
  void UseManualClock(bool manual) { scheduler_.UseManualClock(manual); }
  void Advance(Duration step) { scheduler_.Advance(step); }
  void SetRemoteFrameRate(int32_t fps);
  void SetStatisticsInterval(Duration interval);
  void HoldFrames(Simulation::FrameSource source);
  void ReleaseHeldFrames();
  Simulation::FrameDeliveries Deliveries(Simulation::FrameSource source) const;
  bool EngineLoaded();
  bool ChannelJoined();
  bool InjectEvent(Event event);
  bool InjectEngineLoaded();
  bool InjectJoinChannelSuccess();
  bool InjectLeaveChannel(bool connection_lost);
  bool InjectClientRoleChanged(int32_t role);
  bool InjectUserPresence(const std::string& uid, bool joined);
  // A remote user's video muted (`by_mute`) or disabled, `off` or back on.
  bool InjectUserVideoState(const std::string& uid, const std::string& stream_name, bool by_mute, bool off);
  void SetRemoteStreamSize(const std::string& stream_name, int32_t width, int32_t height);
  void FailNextPublish();
  void PlugDevice(Simulation::DeviceKind kind, const std::string& id, const std::string& name);
  bool UnplugDevice(Simulation::DeviceKind kind, const std::string& id);
  bool InjectDefaultAudioDeviceChanged(int32_t device_type, const std::string& device_id);
  bool CloseWindow(int64_t window_id);

 private:
  using Size = FrameSize;
  using Settings = SimulationSettings;
  using Camera = CameraStream;
  using Capture = CaptureStream;
  using Engine = EngineState;

  // The library's threads.
  static constexpr int kEventThread = 0;
  static constexpr int kCameraThread = 1;
  static constexpr int kCaptureThread = 2;
  static constexpr int kFirstRemoteThread = 3;
  static constexpr int kRemoteThreads = 4;

  // With the lock held.
  Engine* CurrentLocked(uint64_t generation);
  // Applies `effect` to the engine and then delivers `event`, on the event
  // thread after the reply delay; both are skipped if the engine is gone by then.
  void PostAnswerLocked(std::function<void(Engine&)> effect, Event event);
  bool InjectLocked(std::function<void(Engine&)> effect, Event event);
  void AnswerClientRoleLocked(int32_t role);
  void MaybePublishCameraLocked(Engine& engine);
  void MaybePublishCaptureLocked(Engine& engine);
  // False when the publication fails (FailNextPublish).
  bool PublishLocked(Engine& engine, const std::string& uid, const std::string& stream_name, int32_t source_type,
                     bool extra_stream);
  void UnpublishLocked(Engine& engine);
  void SetJoinedLocked(Engine& engine, bool joined);
  const CaptureSource* FindSourceLocked(int32_t source_type, int64_t source_id) const;
  // True when the capture source is not there; a missing window is also reported to the host.
  bool CaptureSourceMissingLocked(const char* uid, const char* stream_name, int32_t source_type, int64_t source_id);
  Duration NextDueLocked(Duration due, int32_t fps) const;
  static PaintedStream& RepaintLocked(PaintedStream& stream, Size size, const std::string& seed_name);
  PendingFrame TakeFrameLocked(PaintedStream& stream, Size size, const Engine& engine, Duration due,
                               const std::string& uid, const std::string& stream_name);
  void StopEngine();

  // Periodic work, each on its own thread; a tick reschedules itself while its subject lasts.
  void CameraTick(uint64_t engine_generation, Duration due);
  void RemoteTick(uint64_t engine_generation, std::string stream_name, uint64_t stream_generation, Duration due);
  void CaptureTick(uint64_t engine_generation, uint64_t capture_generation, Duration due);
  void StatisticsTick(uint64_t engine_generation, Duration due);
  void SpeakersTick(uint64_t engine_generation, uint64_t volume_generation, Duration due);

  void DeliverEvent(const Event& event);
  void DeliverFrame(Simulation::FrameSource source, PendingFrame frame);
  // Calls the source's frame hook, if one is attached, and counts the delivery;
  // the frame is made (`frameOf`, a painting) only once a hook takes it.
  void HandOver(Simulation::FrameSource source, const char* uid, const char* stream_name,
                const std::function<VideoFrameInfo()>& frameOf);

  std::mutex lifecycle_mutex_;  // one LoadEngine, ReleaseEngine or Reset at a time
  std::mutex mutex_;            // everything below but the slots, the log and the counters
  Settings settings_;
  CameraProfile camera_profile_;
  CaptureConfig capture_config_;
  VirtualDevices devices_;
  std::optional<Engine> engine_;
  uint64_t last_engine_generation_ = 0;
  uint64_t last_stream_generation_ = 0;
  std::array<bool, 3> holding_{};  // by FrameSource
  std::vector<HeldFrame> held_;

  CallLog call_log_;
  CallbackSlot<IZEVOInteractCallback> events_;
  CallbackSlot<IZEVOInteractLocalVideoRenderCallback> local_hook_;
  CallbackSlot<IZEVOInteractRemoteVideoRenderCallback> remote_hook_;
  CallbackSlot<IZEVOInteractLocalVideoRenderCallback> capture_hook_;
  std::array<std::atomic<int64_t>, 3> delivered_frames_{};
  std::array<std::atomic<int64_t>, 3> delivery_nanoseconds_{};

  // Last: its destructor joins the threads before anything they use goes away.
  Scheduler scheduler_;
};

}  // namespace ZEVO::INTERACT
