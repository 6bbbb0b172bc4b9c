// The simulated engine: its life, the channel, the own camera and its
// publication, and the device lists.
#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include "interact_simulation.h"
#include "text_fields.h"

namespace ZEVO::INTERACT {

// Answers API calls at once with a code (-2 for a bad argument, -1 for the wrong state) and tells
// the app the outcome later, on the event thread, after settings_.reply_delay. Engine state
// changes under mutex_, and a posted answer carries the engine's generation so that it dies with
// that engine. Joining, becoming broadcaster and SetupLocalVideo each try to publish, so they may
// come in any order. Loading and releasing are serialized by lifecycle_mutex_, which is taken
// before mutex_. The camera profile and the device choice need no engine.
InteractSimulation& InteractSimulation::Instance() {
  static InteractSimulation simulation;
  return simulation;
}

// The caller must hold mutex_, and the pointer is good only while it does. A task posted under
// generation 1 that runs after a reload finds generation 2 and gets nullptr, so it cannot touch
// the new engine.
InteractSimulation::Engine* InteractSimulation::CurrentLocked(uint64_t generation) {
  return engine_ && engine_->generation == generation ? &*engine_ : nullptr;
}

// Splits an answer in two: the effect changes the engine under mutex_ when the answer falls due,
// and the event then calls the app. Either may be null. Without an engine nothing is posted.
void InteractSimulation::PostAnswerLocked(std::function<void(Engine&)> effect, Event event) {
  if (!engine_) return;
  const uint64_t generation = engine_->generation;
  scheduler_.PostAfter(kEventThread, settings_.reply_delay,
                       [this, generation, effect = std::move(effect), event = std::move(event)] {
                         {
                           std::lock_guard lock(mutex_);
                           Engine* engine = CurrentLocked(generation);
                           if (engine == nullptr) return;
                           if (effect) effect(*engine);
                         }
                         // The lock is already released here, so the app's callback does not run
                         // with mutex_ held.
                         if (event) DeliverEvent(event);
                       });
}

void InteractSimulation::DeliverEvent(const Event& event) {
  if (auto use = events_.Acquire()) event(*use);
}

// Returns before the engine has announced itself: OnEngineLoaded follows after the reply delay,
// and only with automatic_replies on. A second load without a release in between gives -1.
int32_t InteractSimulation::LoadEngine(const char* room_id, const char* user_id, IZEVOInteractCallback* events) {
  if (room_id == nullptr || user_id == nullptr || events == nullptr) return -2;
  // Tested before lifecycle_mutex_ is taken, so that a library thread does not wait for a lock
  // that ReleaseEngine holds while it stops the scheduler.
  if (Scheduler::OnLibraryThread()) return -1;
  std::lock_guard lifecycle(lifecycle_mutex_);
  {
    std::lock_guard lock(mutex_);
    if (engine_) return -1;
  }
  // The callbacks are in place before any thread runs or any answer is posted. mutex_ is free
  // during these two steps; lifecycle_mutex_ keeps a second load out.
  events_.Set(events);
  scheduler_.Start(kFirstRemoteThread + kRemoteThreads);

  std::lock_guard lock(mutex_);
  Engine& engine = engine_.emplace();
  // The counter lives outside the engine, so a reload gets a new number and leftover tasks of the
  // previous engine no longer match.
  engine.generation = ++last_engine_generation_;
  engine.room_id = room_id;
  engine.user_id = user_id;
  engine.camera.uid = user_id;
  engine.loaded_at = scheduler_.Now();
  if (settings_.automatic_replies) {
    PostAnswerLocked(nullptr, [](IZEVOInteractCallback& answer) { answer.OnEngineLoaded(); });
  }
  const uint64_t generation = engine.generation;
  const Duration now = engine.loaded_at;
  // This chain keeps itself going for as long as the engine is loaded. Enabling video or the
  // preview only sets flags that the next tick reads.
  scheduler_.PostAt(kCameraThread, now, [this, generation, now] { CameraTick(generation, now); });
  // The first report is due one second after loading whatever the interval is; with the default of
  // two seconds the ticks fall at 1, 3 and 5 seconds.
  const Duration first_statistics = now + std::chrono::seconds(1);
  scheduler_.PostAt(kEventThread, first_statistics,
                    [this, generation, first_statistics] { StatisticsTick(generation, first_statistics); });
  return 0;
}

void InteractSimulation::StopEngine() {
  scheduler_.Stop();
  events_.Set(nullptr);
}

int32_t InteractSimulation::ReleaseEngine() {
  if (Scheduler::OnLibraryThread() || callback_depth > 0) return -1;
  std::lock_guard lifecycle(lifecycle_mutex_);
  {
    std::lock_guard lock(mutex_);
    if (!engine_) return -1;
    // The engine goes first, so a task that still runs during the stop finds none and does not
    // post itself again. mutex_ is released before StopEngine because such a task needs it.
    engine_.reset();
  }
  StopEngine();
  return 0;
}

// A repeated join keeps joined_at, so the seconds in the statistics run on; a join after leaving
// starts them afresh. Joining also publishes whatever was set up before it.
void InteractSimulation::SetJoinedLocked(Engine& engine, bool joined) {
  if (!joined) {
    engine.joined = false;
    UnpublishLocked(engine);
    return;
  }
  if (engine.joined) return;
  engine.joined = true;
  engine.joined_at = scheduler_.Now();
  MaybePublishCameraLocked(engine);
  MaybePublishCaptureLocked(engine);
}

// A return of 0 means only that the request was taken; joined turns true when the answer falls
// due. With the default delay, a join at 0 ms is confirmed at 40 ms, and the relay of a camera
// published by it follows at 80 ms, since that answer is posted from within the first.
int32_t InteractSimulation::JoinChannel() {
  std::lock_guard lock(mutex_);
  if (!engine_) return -1;
  if (settings_.automatic_replies) {
    PostAnswerLocked([this](Engine& engine) { SetJoinedLocked(engine, true); },
                     [room = engine_->room_id, uid = engine_->user_id](IZEVOInteractCallback& answer) {
                       answer.OnJoinChannelSuccess(room.c_str(), uid.c_str());
                     });
  }
  return 0;
}

int32_t InteractSimulation::LeaveChannel() {
  std::lock_guard lock(mutex_);
  if (!engine_) return -1;
  if (settings_.automatic_replies) {
    PostAnswerLocked([this](Engine& engine) { SetJoinedLocked(engine, false); },
                     [](IZEVOInteractCallback& answer) { answer.OnLeaveChannel(); });
  }
  return 0;
}

int32_t InteractSimulation::SetClientRole(int32_t role) {
  if (role != kClientRoleBroadcaster && role != kClientRoleAudience) return -2;
  std::lock_guard lock(mutex_);
  if (!engine_) return -1;
  if (settings_.automatic_replies) AnswerClientRoleLocked(role);
  return 0;
}

void InteractSimulation::AnswerClientRoleLocked(int32_t role) {
  // The previous role is known only when the answer arrives.
  auto previous = std::make_shared<int32_t>(role);
  // The effect and the event are separate functions, so the shared integer carries the old role
  // from one to the other. The effect fills it before the event reads it.
  PostAnswerLocked(
      [this, role, previous](Engine& engine) {
        *previous = engine.role;
        engine.role = role;
        if (role == kClientRoleBroadcaster) {
          MaybePublishCameraLocked(engine);
          MaybePublishCaptureLocked(engine);
        } else {
          // Unlike leaving the channel, this keeps capture.publish_requested, so a return to
          // broadcaster publishes an active capture again without a new request.
          engine.camera.published = false;
          engine.capture.published = false;
        }
      },
      [role, previous](IZEVOInteractCallback& answer) { answer.OnClientRoleChanged(role, *previous); });
}

int32_t InteractSimulation::EnableVideo(bool enabled) {
  std::lock_guard lock(mutex_);
  if (!engine_) return -1;
  engine_->video_enabled = enabled;
  return 0;
}

int32_t InteractSimulation::EnableLocalVideo(bool enabled) {
  std::lock_guard lock(mutex_);
  if (!engine_) return -1;
  engine_->local_video_enabled = enabled;
  return 0;
}

int32_t InteractSimulation::SetPreview(bool previewing) {
  std::lock_guard lock(mutex_);
  if (!engine_) return -1;
  engine_->previewing = previewing;
  return 0;
}

int32_t InteractSimulation::MuteLocalVideoStream(bool mute) {
  std::lock_guard lock(mutex_);
  if (!engine_) return -1;
  // The preview frames keep coming; the mute shows as a zero bitrate and frame rate in the local
  // statistics.
  engine_->local_video_muted = mute;
  return 0;
}

int32_t InteractSimulation::MuteLocalAudioStream(bool mute) {
  std::lock_guard lock(mutex_);
  if (!engine_) return -1;
  engine_->local_audio_muted = mute;
  return 0;
}

int32_t InteractSimulation::EnableAudioVolumeIndication(int32_t interval_ms) {
  std::lock_guard lock(mutex_);
  if (!engine_) return -1;
  Engine& engine = *engine_;
  engine.volume_interval_ms = interval_ms;
  // Raising the number ends the chain that is already running. After a change from 200 to 500 ms
  // the pending 200 ms tick finds a newer number and stops, so two rhythms never overlap. An
  // interval of 0 or less starts no new chain.
  const uint64_t volume_generation = ++engine.volume_generation;
  if (interval_ms > 0) {
    const uint64_t generation = engine.generation;
    const Duration due = scheduler_.Now() + std::chrono::milliseconds(interval_ms);
    scheduler_.PostAt(kEventThread, due,
                      [this, generation, volume_generation, due] { SpeakersTick(generation, volume_generation, due); });
  }
  return 0;
}

int32_t InteractSimulation::SetVideoProfileEx(int32_t width, int32_t height, int32_t frame_rate, int32_t bitrate) {
  if (width <= 0 || height <= 0 || frame_rate <= 0 || bitrate <= 0) return -2;
  std::lock_guard lock(mutex_);
  // Kept outside the engine, so it may be set before loading and survives a release. A running
  // camera takes the new size and rate from its next tick on.
  camera_profile_ = CameraProfile{Size{width, height}, frame_rate, bitrate};
  return 0;
}

int32_t InteractSimulation::SetVideoFormatPreference(int32_t format) {
  // The simulation paints RGBA only.
  return format == kVideoFrameFormatRGBA ? 0 : -2;
}

int32_t InteractSimulation::SetupLocalVideo(const char* uid, const char* stream_name) {
  if (uid == nullptr || stream_name == nullptr) return -2;
  std::lock_guard lock(mutex_);
  if (!engine_) return -1;
  Camera& camera = engine_->camera;
  camera.uid = uid;
  // A new name counts as a new stream and has to be published again. With the same name the
  // published flag stays, and the call below then does nothing for a stream that is already out.
  if (camera.stream_name != stream_name) {
    camera.stream_name = stream_name;
    camera.published = false;
  }
  MaybePublishCameraLocked(*engine_);
  return 0;
}

// Renames the stream in place: the published flag stays as it is and no new relay is announced. A
// screen or window source needs an active capture, otherwise the result is -1.
int32_t InteractSimulation::UpdateLocalStreamId(int32_t source_type, const char* stream_name) {
  if (stream_name == nullptr) return -2;
  std::lock_guard lock(mutex_);
  if (!engine_) return -1;
  Engine& engine = *engine_;
  std::string uid;
  if (source_type == kStreamSourceCamera) {
    engine.camera.stream_name = stream_name;
    uid = engine.camera.uid;
  } else if ((source_type == kStreamSourceScreen || source_type == kStreamSourceWindow) && engine.capture.active) {
    engine.capture.stream_name = stream_name;
    uid = engine.capture.uid;
  } else {
    return -1;
  }
  PostAnswerLocked(nullptr, [uid, name = std::string(stream_name), source_type](IZEVOInteractCallback& answer) {
    answer.OnUpdateLocalStreamSuccess(uid.c_str(), name.c_str(), source_type);
  });
  return 0;
}

// The result goes straight into the stream's published flag, while the app hears of it one reply
// delay later. After a failure the flag stays false, so the next join, role change or set-up tries
// again.
bool InteractSimulation::PublishLocked(Engine& engine, const std::string& uid, const std::string& stream_name,
                                       int32_t source_type, bool extra_stream) {
  // The exchange clears the setting as it reads it, so exactly one attempt fails.
  if (std::exchange(settings_.fail_next_publish, false)) {
    PostAnswerLocked(nullptr, [uid, stream_name, source_type](IZEVOInteractCallback& answer) {
      answer.OnStreamPublishFailed(uid.c_str(), stream_name.c_str(), source_type);
    });
    return false;
  }
  // Numbered per engine and only on success: in room "a" the first two are "relay-a-1" and
  // "relay-a-2".
  const std::string relay = "relay-" + engine.room_id + "-" + std::to_string(++engine.relay_count);
  PostAnswerLocked(nullptr, [uid, stream_name, relay, extra_stream](IZEVOInteractCallback& answer) {
    if (extra_stream) answer.OnExtraStreamPublishSuccess(uid.c_str(), stream_name.c_str());
    answer.OnRelaySN(relay.c_str(), uid.c_str(), stream_name.c_str());
  });
  return true;
}

// Does nothing until the engine is joined, has the broadcaster role and has a stream name.
// Whichever condition comes true last should call this, and repeated calls are harmless because of
// the published flag.
void InteractSimulation::MaybePublishCameraLocked(Engine& engine) {
  Camera& camera = engine.camera;
  if (camera.published || !engine.joined || engine.role != kClientRoleBroadcaster || camera.stream_name.empty()) {
    return;
  }
  camera.published = PublishLocked(engine, camera.uid, camera.stream_name, kStreamSourceCamera, false);
}

void InteractSimulation::MaybePublishCaptureLocked(Engine& engine) {
  Capture& capture = engine.capture;
  if (!capture.active || !capture.publish_requested || capture.published || !engine.joined ||
      engine.role != kClientRoleBroadcaster) {
    return;
  }
  capture.published = PublishLocked(engine, capture.uid, capture.stream_name, capture.source_type, true);
}

void InteractSimulation::UnpublishLocked(Engine& engine) {
  engine.camera.published = false;
  engine.capture.published = false;
  // Clearing the request means that a capture is not published by the next join alone, whereas a
  // named camera is.
  engine.capture.publish_requested = false;
}

// The array comes from new[] and passes to the caller. An empty list and a failed allocation both
// give nullptr with a count of 0.
DeviceInfo* InteractSimulation::GetDeviceList(Simulation::DeviceKind kind, int32_t* count) {
  if (count == nullptr) return nullptr;
  std::lock_guard lock(mutex_);
  const std::vector<VirtualDevice>& list = devices_.List(kind);
  *count = 0;
  if (list.empty()) return nullptr;
  auto* devices = new (std::nothrow) DeviceInfo[list.size()];
  if (devices == nullptr) return nullptr;
  for (size_t i = 0; i < list.size(); ++i) {
    CopyTextField(devices[i].id, list[i].id);
    CopyTextField(devices[i].name, list[i].name);
  }
  *count = static_cast<int32_t>(list.size());
  return devices;
}

int32_t InteractSimulation::GetVideoDevice(char* buffer, int32_t size) {
  if (buffer == nullptr || size <= 0) return -2;
  std::lock_guard lock(mutex_);
  const std::string& chosen = devices_.Chosen(Simulation::DeviceKind::kCamera);
  // One byte is kept for the terminator, and a longer id is cut without an error: a buffer of 8
  // takes 7 characters of a 12-character id.
  const size_t length = std::min(chosen.size(), static_cast<size_t>(size) - 1);
  std::memcpy(buffer, chosen.data(), length);
  buffer[length] = '\0';
  return 0;
}

int32_t InteractSimulation::ChooseDevice(Simulation::DeviceKind kind, const char* device_id) {
  if (device_id == nullptr) return -2;
  std::lock_guard lock(mutex_);
  return devices_.Choose(kind, device_id) ? 0 : -3;
}

}  // namespace ZEVO::INTERACT
