// The state of the simulated service, guarded by the simulation's lock: its
// settings, the loaded engine with its channel and streams, and a frame on its
// way to a render callback.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "scheduler.h"
#include "test_pattern.h"
#include "zevo_interact/interact_types.h"
#include "zevo_interact/simulation.h"

namespace ZEVO::INTERACT {

struct FrameSize {
  int32_t width = 0;
  int32_t height = 0;
};

// The camera as SetVideoProfileEx sets it up.
struct CameraProfile {
  FrameSize size{640, 360};
  int32_t fps = 15;
  int32_t bitrate = 400;
};

// SetScreenCaptureConfig; 0 or less keeps the source's own size and the default rate.
struct CaptureConfig {
  FrameSize size;
  int32_t fps = 0;
};

// What the control API sets; it outlives the engines.
struct SimulationSettings {
  Scheduler::Duration reply_delay = std::chrono::milliseconds(40);
  bool automatic_replies = true;
  int32_t remote_fps = 15;
  Scheduler::Duration statistics_interval = std::chrono::seconds(2);
  std::map<std::string, FrameSize> remote_sizes;
  bool fail_next_publish = false;
};

// A stream painted on one library thread; the pattern is only touched there.
struct PaintedStream {
  std::shared_ptr<TestPattern> pattern;
  int64_t frames = 0;
};

struct CameraStream : PaintedStream {
  std::string uid;
  std::string stream_name;
  bool published = false;
};

struct RemoteStream : PaintedStream {
  std::string uid;
  uint64_t generation = 0;  // tells a stream set up again under the same name apart
  int thread = 0;           // the decoding thread that delivers its frames
};

struct CaptureStream : PaintedStream {
  bool active = false;
  std::string uid;
  std::string stream_name;
  int32_t source_type = 0;
  int64_t source_id = 0;
  bool publish_requested = false;
  bool published = false;
  uint64_t generation = 0;
};

// The loaded engine: its room, channel and streams.
struct EngineState {
  uint64_t generation = 0;
  std::string room_id;
  std::string user_id;
  Scheduler::Duration loaded_at{0};
  bool joined = false;
  Scheduler::Duration joined_at{0};
  int32_t role = kClientRoleBroadcaster;
  bool video_enabled = false;
  bool local_video_enabled = true;
  bool previewing = false;
  bool local_video_muted = false;
  bool local_audio_muted = false;
  int32_t volume_interval_ms = 0;
  uint64_t volume_generation = 0;
  CameraStream camera;
  std::map<std::string, RemoteStream> remote_streams;
  std::set<std::string> users;
  std::set<std::string> departed_users;
  std::set<std::string> video_muted_users;
  std::set<std::string> video_disabled_users;
  CaptureStream capture;
  int64_t relay_count = 0;
  int next_remote_thread = 0;
};

// One frame ready to go out: painted on delivery, outside the lock.
struct PendingFrame {
  std::shared_ptr<TestPattern> pattern;
  int64_t number = 0;
  Scheduler::Duration due{0};
  Scheduler::Duration since_load{0};
  std::string uid;
  std::string stream_name;
};

// A painted frame kept back (Simulation::HoldFrames) with its own pixels, so
// that handing it over later touches no pattern.
struct HeldFrame {
  Simulation::FrameSource source = Simulation::FrameSource::kRemote;
  std::string uid;
  std::string stream_name;
  VideoFrameInfo info{};
  std::vector<uint8_t> pixels;
};

}  // namespace ZEVO::INTERACT
