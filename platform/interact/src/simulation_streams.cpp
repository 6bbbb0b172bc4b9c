// The simulated streams: remote set-up, the frame hooks, the camera, remote and
// statistics ticks, speakers, and the hand-over of frames to the render callbacks.
#include <time.h>

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <optional>

#include "interact_simulation.h"
#include "statistics_texts.h"
#include "text_fields.h"

namespace ZEVO::INTERACT {
namespace {

// Feeds the app from tick methods that post their own next run under mutex_, copy what they need
// from the engine and call out after releasing the lock. A tick whose generation no longer matches
// returns without posting again, which is how its chain ends. A frame passes from TakeFrameLocked
// through DeliverFrame to HandOver, where it is painted only if a render callback is set. Frames
// of a held source are painted and copied into held_ instead, until ReleaseHeldFrames posts them
// to a library thread.
constexpr InteractSimulation::Duration kIdlePeriod = std::chrono::seconds(1);
constexpr int32_t kRemoteBitrate = 400;

// "mm:ss.mmm" of the time since the engine was loaded.
std::string ClockText(InteractSimulation::Duration since_load) {
  const int64_t ms = std::chrono::duration_cast<std::chrono::milliseconds>(since_load).count();
  char text[16];
  // 83456 ms gives "01:23.456". The minutes wrap after 99, which keeps the text at nine characters
  // and within the buffer.
  std::snprintf(text, sizeof text, "%02" PRId64 ":%02" PRId64 ".%03" PRId64, ms / 60000 % 100, ms / 1000 % 60,
                ms % 1000);
  return text;
}

// CPU time of the calling thread: what a callback costs, also on a busy machine.
std::chrono::nanoseconds ThreadCpuTime() {
  // Only the difference between two readings on the same thread means anything, so both have to be
  // taken around the same callback.
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

InteractSimulation::Duration PeriodOf(int32_t fps) {
  // A rate of 0 still yields a period, so the chain keeps ticking once a second and notices when
  // the rate is raised again.
  if (fps <= 0) return kIdlePeriod;
  return std::chrono::nanoseconds(1'000'000'000 / fps);
}

}  // namespace

int32_t InteractSimulation::SetupRemoteVideo(const char* uid, const char* stream_name) {
  if (uid == nullptr || stream_name == nullptr) return -2;
  std::lock_guard lock(mutex_);
  if (!engine_) return -1;
  Engine& engine = *engine_;
  auto [it, added] = engine.remote_streams.try_emplace(stream_name);
  it->second.uid = uid;
  // The stream already has a running chain; a second one would double its frames. Only the uid is
  // updated.
  if (!added) return 0;
  RemoteStream& stream = it->second;
  stream.generation = ++last_stream_generation_;
  // Streams are dealt out to the decoding threads in turn, and each stays on its thread until it
  // is removed, as its pattern must be painted on one thread only.
  stream.thread = kFirstRemoteThread + engine.next_remote_thread++ % kRemoteThreads;
  const Duration now = scheduler_.Now();
  scheduler_.PostAt(stream.thread, now,
                    [this, generation = engine.generation, name = it->first, stream_generation = stream.generation,
                     now] { RemoteTick(generation, name, stream_generation, now); });
  return 0;
}

int32_t InteractSimulation::SetRemoteVideoExternalRender(const char* uid, const char* stream_name) {
  if (uid == nullptr || stream_name == nullptr) return -2;
  std::lock_guard lock(mutex_);
  if (!engine_) return -1;
  // Every subscribed stream is rendered through the remote render callback.
  return engine_->remote_streams.count(stream_name) != 0 ? 0 : -1;
}

int32_t InteractSimulation::RemoveRemoteVideo(const char* stream_name) {
  if (stream_name == nullptr) return -2;
  std::lock_guard lock(mutex_);
  if (!engine_) return -1;
  // Erasing the entry is enough to stop the stream: its next tick does not find it and ends. A
  // frame already taken shares ownership of its pattern and can still be delivered.
  return engine_->remote_streams.erase(stream_name) != 0 ? 0 : -1;
}

int32_t InteractSimulation::SetLocalVideoRenderCallback(IZEVOInteractLocalVideoRenderCallback* callback) {
  // The callback slots are separate from the engine, so this works before loading and without
  // mutex_.
  local_hook_.Set(callback);
  return 0;
}

int32_t InteractSimulation::SetRemoteVideoRenderCallback(IZEVOInteractRemoteVideoRenderCallback* callback) {
  remote_hook_.Set(callback);
  return 0;
}

int32_t InteractSimulation::SetScreenCaptureVideoRenderCallback(IZEVOInteractLocalVideoRenderCallback* callback) {
  capture_hook_.Set(callback);
  return 0;
}

// Counts from the due time rather than from now, so small delays do not add up. At 10 frames per
// second, a tick due at 1000 ms has its next at 1100 ms. If it is 1150 ms by then, 1100 stands and
// the stream catches up; at 1250 ms it is more than a period late and continues from 1250. A
// manual clock keeps every frame.
InteractSimulation::Duration InteractSimulation::NextDueLocked(Duration due, int32_t fps) const {
  const Duration period = PeriodOf(fps);
  const Duration next = due + period;
  // A real clock that fell behind skips the frames it missed instead of bursting them.
  if (!scheduler_.manual_clock()) {
    const Duration now = scheduler_.Now();
    if (next + period < now) return now;
  }
  return next;
}

PaintedStream& InteractSimulation::RepaintLocked(PaintedStream& stream, Size size, const std::string& seed_name) {
  if (!stream.pattern || stream.pattern->width() != size.width || stream.pattern->height() != size.height) {
    // A new size gets a new pattern instead of changing the old one, because a frame on its way
    // out may still hold that. The frame count in the stream goes on.
    stream.pattern = std::make_shared<TestPattern>(size.width, size.height, TestPattern::SeedOf(seed_name));
  }
  return stream;
}

PendingFrame InteractSimulation::TakeFrameLocked(PaintedStream& stream, Size size, const Engine& engine, Duration due,
                                                 const std::string& uid, const std::string& stream_name) {
  RepaintLocked(stream, size, stream_name);
  // Everything is copied or shared, so the frame stays valid after the lock is released even if
  // the stream is removed. The number counts frames taken from 0, including those no callback
  // receives.
  return PendingFrame{stream.pattern, stream.frames++, due, due - engine.loaded_at, uid, stream_name};
}

void InteractSimulation::CameraTick(uint64_t engine_generation, Duration due) {
  std::optional<PendingFrame> frame;
  {
    std::lock_guard lock(mutex_);
    Engine* engine = CurrentLocked(engine_generation);
    if (engine == nullptr) return;
    const Duration next = NextDueLocked(due, camera_profile_.fps);
    // Posted before the flags are tested, so the chain survives while the camera is off and frames
    // resume once it is on again. Neither joining nor publishing is required: a preview works
    // before the channel.
    scheduler_.PostAt(kCameraThread, next, [this, engine_generation, next] { CameraTick(engine_generation, next); });
    if (engine->video_enabled && engine->local_video_enabled && engine->previewing) {
      Camera& camera = engine->camera;
      frame = TakeFrameLocked(camera, camera_profile_.size, *engine, due, camera.uid, camera.stream_name);
    }
  }
  if (frame) DeliverFrame(Simulation::FrameSource::kCamera, std::move(*frame));
}

void InteractSimulation::RemoteTick(uint64_t engine_generation, std::string stream_name, uint64_t stream_generation,
                                    Duration due) {
  std::optional<PendingFrame> frame;
  {
    std::lock_guard lock(mutex_);
    Engine* engine = CurrentLocked(engine_generation);
    if (engine == nullptr) return;
    const auto it = engine->remote_streams.find(stream_name);
    // A stream removed and set up again under the same name has a new generation. The old chain
    // ends here and leaves the stream to the new one.
    if (it == engine->remote_streams.end() || it->second.generation != stream_generation) return;
    RemoteStream& stream = it->second;
    const Duration next = NextDueLocked(due, settings_.remote_fps);
    scheduler_.PostAt(stream.thread, next, [this, engine_generation, stream_name, stream_generation, next] {
      RemoteTick(engine_generation, stream_name, stream_generation, next);
    });
    // Worked out afresh on every tick, so a mute, a departure or a leave takes effect at the next
    // frame and is undone just as quickly.
    const bool flowing = engine->joined && engine->video_enabled && settings_.remote_fps > 0 &&
                         engine->departed_users.count(stream.uid) == 0 &&
                         engine->video_muted_users.count(stream.uid) == 0 &&
                         engine->video_disabled_users.count(stream.uid) == 0;
    if (flowing) {
      const auto size = settings_.remote_sizes.find(stream_name);
      frame = TakeFrameLocked(stream, size == settings_.remote_sizes.end() ? Size{640, 360} : size->second, *engine,
                              due, stream.uid, stream_name);
    }
  }
  if (frame) DeliverFrame(Simulation::FrameSource::kRemote, std::move(*frame));
}

void InteractSimulation::DeliverFrame(Simulation::FrameSource source, PendingFrame pending) {
  // Painting is put off until somebody takes the frame. The reference to pending is good because
  // both users below call this before DeliverFrame returns.
  const auto paint = [&pending] {
    VideoFrameInfo frame{};
    frame.format = kVideoFrameFormatRGBA;
    frame.width = pending.pattern->width();
    frame.height = pending.pattern->height();
    frame.timestampMs = std::chrono::duration_cast<std::chrono::milliseconds>(pending.due).count();
    frame.data = pending.pattern->Paint(pending.number, ClockText(pending.since_load));
    return frame;
  };
  {
    std::lock_guard lock(mutex_);
    // The flag is tested and the frame stored under one lock, so ReleaseHeldFrames cannot slip in
    // between and leave a frame behind.
    if (holding_[static_cast<size_t>(source)]) {
      HeldFrame held{source, pending.uid, pending.stream_name, paint(), {}};
      // Four bytes per pixel: 640 by 360 makes 921600 bytes. The factors are widened first so that
      // the product is not computed in 32 bits.
      held.pixels.assign(held.info.data, held.info.data + size_t(held.info.width) * size_t(held.info.height) * 4);
      held_.push_back(std::move(held));
      return;
    }
  }
  HandOver(source, pending.uid.c_str(), pending.stream_name.c_str(), paint);
}

// Runs on the calling library thread and returns without painting or counting if no callback is
// set. The acquired use is held until the callback has returned.
void InteractSimulation::HandOver(Simulation::FrameSource source, const char* uid, const char* stream_name,
                                  const std::function<VideoFrameInfo()>& frameOf) {
  std::chrono::nanoseconds inside{};
  switch (source) {
    case Simulation::FrameSource::kCamera:
    case Simulation::FrameSource::kScreenCapture: {
      auto& slot = source == Simulation::FrameSource::kCamera ? local_hook_ : capture_hook_;
      auto use = slot.Acquire();
      if (!use) return;
      const VideoFrameInfo frame = frameOf();
      // The clock starts after the painting, so the time covers the app's callback alone.
      const auto started = ThreadCpuTime();
      if (source == Simulation::FrameSource::kCamera) {
        use->OnLocalVideoFrame(uid, stream_name, frame);
      } else {
        use->OnScreenCaptureVideoFrame(uid, stream_name, frame);
      }
      inside = ThreadCpuTime() - started;
      break;
    }
    case Simulation::FrameSource::kRemote: {
      auto use = remote_hook_.Acquire();
      if (!use) return;
      const VideoFrameInfo frame = frameOf();
      const auto started = ThreadCpuTime();
      use->OnRemoteVideoFrame(uid, stream_name, frame);
      inside = ThreadCpuTime() - started;
      break;
    }
  }
  const auto index = static_cast<size_t>(source);
  // Relaxed order is enough for plain totals that guard no other data.
  delivered_frames_[index].fetch_add(1, std::memory_order_relaxed);
  delivery_nanoseconds_[index].fetch_add(inside.count(), std::memory_order_relaxed);
}

void InteractSimulation::HoldFrames(Simulation::FrameSource source) {
  std::lock_guard lock(mutex_);
  holding_[static_cast<size_t>(source)] = true;
}

// Ends the hold for all sources at once. The frames are posted to library threads rather than
// delivered here, so no callback runs on the caller's thread or under mutex_.
void InteractSimulation::ReleaseHeldFrames() {
  std::lock_guard lock(mutex_);
  holding_.fill(false);
  for (HeldFrame& held : held_) {
    const int thread = held.source == Simulation::FrameSource::kCamera          ? kCameraThread
                       : held.source == Simulation::FrameSource::kScreenCapture ? kCaptureThread
                                                                                : kFirstRemoteThread;
    // Shared ownership lets the task be copied without copying the pixels, and keeps them alive
    // until the callback has returned.
    auto frame = std::make_shared<HeldFrame>(std::move(held));
    scheduler_.PostAt(thread, scheduler_.Now(), [this, frame] {
      HandOver(frame->source, frame->uid.c_str(), frame->stream_name.c_str(), [&frame] {
        VideoFrameInfo info = frame->info;
        // The stored info still points into the pattern, which may have been repainted or freed
        // since; the frame's own copy takes its place.
        info.data = frame->pixels.data();
        return info;
      });
    });
  }
  held_.clear();
}

// Collects the figures under mutex_ and reports them after releasing it, one event for the camera
// and one for each remote stream.
void InteractSimulation::StatisticsTick(uint64_t engine_generation, Duration due) {
  struct RemoteFigures {
    std::string uid;
    Size size;
    int32_t frame_rate;
    std::string text;
  };
  std::optional<LocalVideoStats> local;
  std::string local_text;
  std::vector<RemoteFigures> remotes;
  {
    std::lock_guard lock(mutex_);
    Engine* engine = CurrentLocked(engine_generation);
    if (engine == nullptr) return;
    const Duration interval = settings_.statistics_interval;
    // With an interval of 0 or less the tick goes on once a second without reporting, so a later
    // setting is picked up.
    const Duration next = due + (interval > Duration::zero() ? interval : kIdlePeriod);
    scheduler_.PostAt(kEventThread, next, [this, engine_generation, next] { StatisticsTick(engine_generation, next); });
    if (interval <= Duration::zero() || !engine->joined) return;
    // Whole seconds, rounded down: for an engine loaded at 0 and joined at 40 ms, the ticks at
    // 1000 and 3000 ms give 0 and 2.
    const int64_t seconds = std::chrono::duration_cast<std::chrono::seconds>(due - engine->joined_at).count();
    if (engine->camera.published) {
      // A muted camera sends nothing.
      const bool sending = !engine->local_video_muted;
      local_text = LocalStatisticsText(engine->camera.stream_name, seconds);
      local = LocalVideoStats{sending ? camera_profile_.bitrate : 0,
                              sending ? camera_profile_.fps : 0,
                              sending ? camera_profile_.fps : 0,
                              camera_profile_.size.width,
                              camera_profile_.size.height,
                              camera_profile_.bitrate,
                              nullptr,
                              0};
    }
    for (const auto& [name, stream] : engine->remote_streams) {
      // A stream has no pattern until its first frame is taken, and so no size to report.
      if (engine->departed_users.count(stream.uid) != 0 || !stream.pattern) continue;
      remotes.push_back(RemoteFigures{stream.uid, Size{stream.pattern->width(), stream.pattern->height()},
                                      settings_.remote_fps, RemoteStatisticsText(name, seconds)});
    }
  }
  if (local) {
    // The pointer is filled in only now, when the text no longer changes. It belongs to this tick
    // and is valid only during the callback.
    local->statsJson = local_text.c_str();
    local->statsJsonLength = static_cast<int32_t>(local_text.size());
    DeliverEvent([&local](IZEVOInteractCallback& events) { events.OnLocalVideoStats(*local); });
  }
  for (const RemoteFigures& figures : remotes) {
    RemoteVideoStats stats{};
    CopyTextField(stats.uid, figures.uid);
    stats.delay = 120;
    stats.width = figures.size.width;
    stats.height = figures.size.height;
    stats.bitrate = kRemoteBitrate;
    stats.frameRate = figures.frame_rate;
    stats.renderFrameRate = figures.frame_rate;
    stats.statsJson = figures.text.c_str();
    stats.statsJsonLength = static_cast<int32_t>(figures.text.size());
    DeliverEvent([&stats](IZEVOInteractCallback& events) { events.OnRemoteVideoStats(stats); });
  }
}

void InteractSimulation::SpeakersTick(uint64_t engine_generation, uint64_t volume_generation, Duration due) {
  std::vector<AudioVolumeInfo> speakers;
  {
    std::lock_guard lock(mutex_);
    Engine* engine = CurrentLocked(engine_generation);
    // A newer volume generation means that the interval was set again and another chain has taken
    // over, so this one ends.
    if (engine == nullptr || engine->volume_generation != volume_generation || engine->volume_interval_ms <= 0) {
      return;
    }
    const Duration next = due + std::chrono::milliseconds(engine->volume_interval_ms);
    scheduler_.PostAt(kEventThread, next, [this, engine_generation, volume_generation, next] {
      SpeakersTick(engine_generation, volume_generation, next);
    });
    // Tested after the next run is posted, so the indication starts by itself once the channel is
    // joined.
    if (!engine->joined) return;
    // Voices that rise and fall, each user in its own rhythm.
    const double seconds = std::chrono::duration<double>(due - engine->loaded_at).count();
    // A muted microphone is not heard.
    std::vector<std::string> uids;
    if (!engine->local_audio_muted) uids.push_back(engine->user_id);
    for (const std::string& uid : engine->users) {
      if (engine->departed_users.count(uid) == 0) uids.push_back(uid);
    }
    for (size_t i = 0; i < uids.size(); ++i) {
      AudioVolumeInfo speaker{};
      CopyTextField(speaker.uid, uids[i]);
      // The sine moves the volume between 0 and 255, starting at 127. The place in the list sets
      // the pace: the first voice takes about 6.3 seconds for a full swing, the second, at 1.37
      // times the speed, about 4.6.
      speaker.volume = static_cast<int32_t>(127.5 + 127.5 * std::sin(seconds * (1.0 + 0.37 * static_cast<double>(i))));
      speakers.push_back(speaker);
    }
  }
  // While joined, the event is sent even if nobody is heard, with a count of 0.
  DeliverEvent([&speakers](IZEVOInteractCallback& events) {
    events.OnAudioVolumeIndication(speakers.data(), static_cast<int32_t>(speakers.size()));
  });
}

}  // namespace ZEVO::INTERACT
