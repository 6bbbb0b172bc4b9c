// The control API: settings, observation and the injected behaviour of the
// other side of the service.
#include "interact_simulation.h"
#include "text_fields.h"
#include "zevo_interact/simulation.h"

namespace ZEVO::INTERACT {

// --- InteractSimulation's control operations ---

void InteractSimulation::Reset() {
  // Reset waits for the library's threads, so a call from one of them, such as from inside a
  // callback, is ignored.
  if (Scheduler::OnLibraryThread()) return;
  {
    std::lock_guard lifecycle(lifecycle_mutex_);
    {
      std::lock_guard lock(mutex_);
      // With the engine gone, ticks and answers still queued find nothing to work on and do
      // nothing.
      engine_.reset();
      settings_ = Settings{};
      camera_profile_ = CameraProfile{};
      capture_config_ = CaptureConfig{};
      devices_ = VirtualDevices();
      holding_.fill(false);
      held_.clear();
    }
    // Called after mutex_ is released: the ticks take that mutex, and waiting for them with it
    // held could block for good. The lifecycle lock still keeps a LoadEngine out meanwhile.
    StopEngine();
  }
  local_hook_.Set(nullptr);
  remote_hook_.Set(nullptr);
  capture_hook_.Set(nullptr);
  // The time does not go back to zero: the real clock runs on from where the manual one stood.
  scheduler_.UseManualClock(false);
  call_log_.Take();
  // Cleared after StopEngine, so that frames delivered while the threads wind down are not left in
  // the counters.
  for (auto& count : delivered_frames_) count.store(0);
  for (auto& count : delivery_nanoseconds_) count.store(0);
}

void InteractSimulation::SetReplyDelay(Duration delay) {
  std::lock_guard lock(mutex_);
  // A negative delay counts as none, so an answer is not due before the call that asked for it.
  settings_.reply_delay = delay < Duration::zero() ? Duration::zero() : delay;
}

void InteractSimulation::SetAutomaticReplies(bool automatic) {
  std::lock_guard lock(mutex_);
  settings_.automatic_replies = automatic;
}

void InteractSimulation::SetRemoteFrameRate(int32_t fps) {
  std::lock_guard lock(mutex_);
  settings_.remote_fps = fps;
}

void InteractSimulation::SetStatisticsInterval(Duration interval) {
  std::lock_guard lock(mutex_);
  settings_.statistics_interval = interval;
}

Simulation::FrameDeliveries InteractSimulation::Deliveries(Simulation::FrameSource source) const {
  // The enum value is the index into both arrays. The two counters are read one after the other
  // without a lock, so during a delivery the count and the time may not belong to the same moment.
  const auto index = static_cast<size_t>(source);
  return Simulation::FrameDeliveries{delivered_frames_[index].load(),
                                     std::chrono::nanoseconds(delivery_nanoseconds_[index].load())};
}

bool InteractSimulation::EngineLoaded() {
  std::lock_guard lock(mutex_);
  return engine_.has_value();
}

bool InteractSimulation::ChannelJoined() {
  std::lock_guard lock(mutex_);
  // Changes when the posted answer runs, not at the call that asks for it: after
  // InjectJoinChannelSuccess this stays false until the reply delay has passed.
  return engine_ && engine_->joined;
}

// Sends an injected event the same way as the library's own answers, so it keeps their order and
// delay. True means that it was queued, not that the host has received it. The effect may be null
// when the engine's state stays as it is.
bool InteractSimulation::InjectLocked(std::function<void(Engine&)> effect, Event event) {
  if (!engine_) return false;
  PostAnswerLocked(std::move(effect), std::move(event));
  return true;
}

bool InteractSimulation::InjectEvent(Event event) {
  std::lock_guard lock(mutex_);
  return InjectLocked(nullptr, std::move(event));
}

bool InteractSimulation::InjectEngineLoaded() {
  return InjectEvent([](IZEVOInteractCallback& events) { events.OnEngineLoaded(); });
}

bool InteractSimulation::InjectJoinChannelSuccess() {
  std::lock_guard lock(mutex_);
  // Checked here as well as in InjectLocked, because the captures below read the room and user
  // from the engine before that call is made.
  if (!engine_) return false;
  // The state changes on the event thread just before the event, so a host that asks from within
  // its callback already finds the channel joined.
  return InjectLocked([this](Engine& engine) { SetJoinedLocked(engine, true); },
                      [room = engine_->room_id, uid = engine_->user_id](IZEVOInteractCallback& events) {
                        events.OnJoinChannelSuccess(room.c_str(), uid.c_str());
                      });
}

bool InteractSimulation::InjectLeaveChannel(bool connection_lost) {
  std::lock_guard lock(mutex_);
  // Leaving and losing the connection have the same effect on the engine; they differ just in the
  // event that the host gets.
  return InjectLocked([this](Engine& engine) { SetJoinedLocked(engine, false); },
                      [connection_lost](IZEVOInteractCallback& events) {
                        if (connection_lost) {
                          events.OnConnectionLost();
                        } else {
                          events.OnLeaveChannel();
                        }
                      });
}

bool InteractSimulation::InjectClientRoleChanged(int32_t role) {
  std::lock_guard lock(mutex_);
  // AnswerClientRoleLocked returns nothing, so the missing engine has to be found here for the
  // result.
  if (!engine_) return false;
  AnswerClientRoleLocked(role);
  return true;
}

bool InteractSimulation::InjectUserPresence(const std::string& uid, bool joined) {
  std::lock_guard lock(mutex_);
  return InjectLocked(
      [uid, joined](Engine& engine) {
        // A user is moved from one set to the other, so the two do not both hold the same name. A
        // repeated join changes nothing in the sets, but the host is still told.
        if (joined) {
          engine.users.insert(uid);
          engine.departed_users.erase(uid);
        } else {
          engine.users.erase(uid);
          engine.departed_users.insert(uid);
        }
      },
      [uid, joined](IZEVOInteractCallback& events) {
        if (joined) {
          events.OnUserJoined(uid.c_str());
        } else {
          events.OnUserOffline(uid.c_str());
        }
      });
}

bool InteractSimulation::InjectUserVideoState(const std::string& uid, const std::string& stream_name, bool by_mute,
                                              bool off) {
  std::lock_guard lock(mutex_);
  return InjectLocked(
      [uid, by_mute, off](Engine& engine) {
        // Muted and disabled are recorded apart, so that one does not undo the other: a user who
        // is both and then unmutes is still in video_disabled_users.
        std::set<std::string>& stopped = by_mute ? engine.video_muted_users : engine.video_disabled_users;
        if (off) {
          stopped.insert(uid);
        } else {
          stopped.erase(uid);
        }
      },
      [uid, stream_name, by_mute, off](IZEVOInteractCallback& events) {
        if (by_mute) {
          events.OnUserMuteVideo(uid.c_str(), stream_name.c_str(), off);
        } else {
          // The event reports whether video is enabled, the reverse of `off`.
          events.OnUserEnableVideo(uid.c_str(), stream_name.c_str(), !off);
        }
      });
}

void InteractSimulation::SetRemoteStreamSize(const std::string& stream_name, int32_t width, int32_t height) {
  std::lock_guard lock(mutex_);
  // Kept even without an engine or such a stream. The host is told of the change only when the
  // stream is there now.
  settings_.remote_sizes[stream_name] = Size{width, height};
  if (!engine_) return;
  const auto it = engine_->remote_streams.find(stream_name);
  if (it == engine_->remote_streams.end()) return;
  PostAnswerLocked(nullptr, [uid = it->second.uid, stream_name, width, height](IZEVOInteractCallback& events) {
    events.OnVideoSizeChanged(uid.c_str(), stream_name.c_str(), width, height);
  });
}

void InteractSimulation::FailNextPublish() {
  std::lock_guard lock(mutex_);
  // A flag and not a count: two calls before the next publication are the same as one.
  settings_.fail_next_publish = true;
}

void InteractSimulation::PlugDevice(Simulation::DeviceKind kind, const std::string& id, const std::string& name) {
  std::lock_guard lock(mutex_);
  // When the devices refuse the plug, the host hears nothing.
  if (!devices_.Plug(kind, id, name)) return;
  PostAnswerLocked(nullptr, [kind, id](IZEVOInteractCallback& events) {
    if (kind == Simulation::DeviceKind::kCamera) {
      events.OnVideoDeviceStateChanged(id.c_str(), kDeviceStateActive);
    } else {
      // Whatever is neither a camera nor a microphone is reported as a playout device.
      const int32_t type = kind == Simulation::DeviceKind::kMicrophone ? kAudioDeviceRecording : kAudioDevicePlayout;
      events.OnAudioDeviceStateChanged(id.c_str(), type, kDeviceStateActive);
    }
  });
}

bool InteractSimulation::UnplugDevice(Simulation::DeviceKind kind, const std::string& id) {
  std::lock_guard lock(mutex_);
  // Asked before Unplug, which may change the choice; the capture below asks again afterwards. If
  // microphone A was chosen and the choice is then B, the host hears first that A is unplugged and
  // then that B is the default.
  const bool was_chosen = devices_.Chosen(kind) == id;
  if (!devices_.Unplug(kind, id)) return false;
  PostAnswerLocked(nullptr, [kind, id, was_chosen, chosen = devices_.Chosen(kind)](IZEVOInteractCallback& events) {
    if (kind == Simulation::DeviceKind::kCamera) {
      events.OnVideoDeviceStateChanged(id.c_str(), kDeviceStateUnplugged);
      // A camera has no event for a changed default, so the host hears just of the unplugging.
      return;
    }
    const int32_t type = kind == Simulation::DeviceKind::kMicrophone ? kAudioDeviceRecording : kAudioDevicePlayout;
    events.OnAudioDeviceStateChanged(id.c_str(), type, kDeviceStateUnplugged);
    // Skipped when the device was not the chosen one, or when none is left to take its place.
    if (was_chosen && !chosen.empty()) events.OnAudioDefaultDeviceChanged(chosen.c_str(), type);
  });
  return true;
}

bool InteractSimulation::InjectDefaultAudioDeviceChanged(int32_t device_type, const std::string& device_id) {
  std::lock_guard lock(mutex_);
  // Checked before the choice is made, so a call that returns false leaves the devices unchanged.
  if (!engine_) return false;
  // Takes effect at once, while the event follows after the reply delay. A type other than
  // recording is treated as the speaker.
  devices_.Choose(
      device_type == kAudioDeviceRecording ? Simulation::DeviceKind::kMicrophone : Simulation::DeviceKind::kSpeaker,
      device_id);
  return InjectLocked(nullptr, [device_type, device_id](IZEVOInteractCallback& events) {
    events.OnAudioDefaultDeviceChanged(device_id.c_str(), device_type);
  });
}

// --- The exported control API ---

namespace Simulation {
namespace {

InteractSimulation& Sim() { return InteractSimulation::Instance(); }

}  // namespace

void Reset() { Sim().Reset(); }
void SetReplyDelay(std::chrono::milliseconds delay) { Sim().SetReplyDelay(delay); }
void SetAutomaticReplies(bool automatic) { Sim().SetAutomaticReplies(automatic); }
void UseManualClock(bool manual) { Sim().UseManualClock(manual); }
void Advance(std::chrono::milliseconds step) { Sim().Advance(step); }
void SetRemoteFrameRate(int32_t fps) { Sim().SetRemoteFrameRate(fps); }
void SetStatisticsInterval(std::chrono::milliseconds interval) { Sim().SetStatisticsInterval(interval); }

std::vector<LibraryCall> CallLog() { return Sim().call_log().Calls(); }
std::vector<LibraryCall> TakeCallLog() { return Sim().call_log().Take(); }
FrameDeliveries Deliveries(FrameSource source) { return Sim().Deliveries(source); }
bool EngineLoaded() { return Sim().EngineLoaded(); }
bool ChannelJoined() { return Sim().ChannelJoined(); }

bool InjectEvent(std::function<void(IZEVOInteractCallback& events)> event) {
  // An empty function is refused here, as calling it later on the event thread would throw.
  return event && Sim().InjectEvent(std::move(event));
}
bool InjectEngineLoaded() { return Sim().InjectEngineLoaded(); }
bool InjectJoinChannelSuccess() { return Sim().InjectJoinChannelSuccess(); }
bool InjectLeaveChannel() { return Sim().InjectLeaveChannel(false); }
bool InjectClientRoleChanged(int32_t newRole) { return Sim().InjectClientRoleChanged(newRole); }

bool InjectError(int32_t error) {
  return Sim().InjectEvent([error](IZEVOInteractCallback& events) { events.OnError(error); });
}

bool InjectConnectionInterrupted() {
  // Just the event: the engine stays joined, unlike with InjectConnectionLost.
  return Sim().InjectEvent([](IZEVOInteractCallback& events) { events.OnConnectionInterrupted(); });
}

bool InjectConnectionLost() { return Sim().InjectLeaveChannel(true); }
bool InjectUserJoined(const std::string& uid) { return Sim().InjectUserPresence(uid, true); }
bool InjectUserOffline(const std::string& uid) { return Sim().InjectUserPresence(uid, false); }

bool InjectUserMuteAudio(const std::string& uid, const std::string& streamName, bool muted) {
  // Unlike the video states below, a muted microphone is not recorded in the engine; the host is
  // merely told.
  return Sim().InjectEvent([uid, streamName, muted](IZEVOInteractCallback& events) {
    events.OnUserMuteAudio(uid.c_str(), streamName.c_str(), muted);
  });
}

bool InjectUserMuteVideo(const std::string& uid, const std::string& streamName, bool muted) {
  return Sim().InjectUserVideoState(uid, streamName, true, muted);
}

bool InjectUserEnableVideo(const std::string& uid, const std::string& streamName, bool enabled) {
  // The shared method takes `off`, so the flag is turned round: enabled = false becomes off =
  // true, and InjectUserVideoState turns it back for the event.
  return Sim().InjectUserVideoState(uid, streamName, false, !enabled);
}

void SetRemoteStreamSize(const std::string& streamName, int32_t width, int32_t height) {
  Sim().SetRemoteStreamSize(streamName, width, height);
}

bool InjectExtraStreamEvent(const std::string& uid, const std::string& streamName, int32_t event) {
  return Sim().InjectEvent([uid, streamName, event](IZEVOInteractCallback& events) {
    events.OnExtraStreamEvent(uid.c_str(), streamName.c_str(), event);
  });
}

bool InjectStreamPublishFailed(const std::string& uid, const std::string& streamName, int32_t sourceType) {
  // Reports a failure without touching any publication, whereas FailNextPublish makes the
  // library's next one fail.
  return Sim().InjectEvent([uid, streamName, sourceType](IZEVOInteractCallback& events) {
    events.OnStreamPublishFailed(uid.c_str(), streamName.c_str(), sourceType);
  });
}

void FailNextPublish() { Sim().FailNextPublish(); }
void HoldFrames(FrameSource source) { Sim().HoldFrames(source); }
void ReleaseHeldFrames() { Sim().ReleaseHeldFrames(); }

bool InjectLocalVideoStats(int32_t bitrate, int32_t frameRate, int32_t width, int32_t height,
                           const std::string& statsJson) {
  // Copies the arguments, the JSON string included, since the event runs after this function has
  // returned.
  return Sim().InjectEvent([=](IZEVOInteractCallback& events) {
    LocalVideoStats stats{};
    stats.bitrate = bitrate;
    stats.frameRate = frameRate;
    // The caller gives one frame rate and one bitrate; they also fill the encoded rate and the
    // target bitrate.
    stats.encodedFrameRate = frameRate;
    stats.width = width;
    stats.height = height;
    stats.targetBitrate = bitrate;
    // Points into the lambda's copy, so a host that wants the text after the callback has to copy
    // it. The length below leaves out the closing null.
    stats.statsJson = statsJson.c_str();
    stats.statsJsonLength = static_cast<int32_t>(statsJson.size());
    events.OnLocalVideoStats(stats);
  });
}

bool InjectRemoteVideoStats(const std::string& uid, int32_t width, int32_t height, int32_t bitrate, int32_t frameRate,
                            const std::string& statsJson) {
  return Sim().InjectEvent([=](IZEVOInteractCallback& events) {
    RemoteVideoStats stats{};
    CopyTextField(stats.uid, uid);
    stats.width = width;
    stats.height = height;
    stats.bitrate = bitrate;
    stats.frameRate = frameRate;
    stats.renderFrameRate = frameRate;
    stats.statsJson = statsJson.c_str();
    stats.statsJsonLength = static_cast<int32_t>(statsJson.size());
    events.OnRemoteVideoStats(stats);
  });
}

bool InjectSpeakers(const std::vector<Speaker>& speakers) {
  return Sim().InjectEvent([speakers](IZEVOInteractCallback& events) {
    // The elements start zeroed, so fields not set below are zero. An empty list still brings the
    // event, with a count of 0.
    std::vector<AudioVolumeInfo> infos(speakers.size());
    for (size_t i = 0; i < speakers.size(); ++i) {
      CopyTextField(infos[i].uid, speakers[i].uid);
      infos[i].volume = speakers[i].volume;
    }
    events.OnAudioVolumeIndication(infos.data(), static_cast<int32_t>(infos.size()));
  });
}

void PlugDevice(DeviceKind kind, const std::string& id, const std::string& name) { Sim().PlugDevice(kind, id, name); }
bool UnplugDevice(DeviceKind kind, const std::string& id) { return Sim().UnplugDevice(kind, id); }

bool InjectDefaultAudioDeviceChanged(int32_t deviceType, const std::string& deviceId) {
  return Sim().InjectDefaultAudioDeviceChanged(deviceType, deviceId);
}

bool CloseWindow(int64_t windowId) { return Sim().CloseWindow(windowId); }

}  // namespace Simulation
}  // namespace ZEVO::INTERACT
