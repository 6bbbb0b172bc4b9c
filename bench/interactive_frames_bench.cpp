// A full classroom's video through the interactive plug-in: the real-time
// library's simulation delivers the own camera and 12 remote streams
// (640x360, 15 fps) and a 1920x1080 screen share (15 fps) into the plug-in's
// textures. Reported: the process's CPU per second, the plug-in's time inside
// the frame callbacks, the copy time per frame, and a plain memcpy of the same
// sizes and rates measured in the same run as the floor. Copy times are CPU
// time of the copying thread, so that a busy machine does not inflate them.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <time.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "toolkit/messenger_hub.h"
#include "toolkit/plugin_registrar.h"
#include "toolkit/queued_task_runner.h"
#include "toolkit/standard_method_codec.h"
#include "toolkit/texture_store.h"
#include "vantro_interactive_plugin/vantro_interactive_plugin_registration.h"
#include "zevo_interact/simulation.h"

namespace {

using namespace std::chrono_literals;
namespace sim = ZEVO::INTERACT::Simulation;
using toolkit::EncodableMap;
using toolkit::EncodableValue;

// Drives the plug-in as a host application would and measures what its frame handling costs. A
// Classroom sends method calls over the channel and plays the platform thread, while the
// simulation delivers frames and keeps running totals for each source. The benchmark waits until
// every stream has a texture, lets things settle, then takes totals and CPU time before and after
// a fixed stretch and reports the differences. Plain copies are timed afterwards, once the
// classroom is gone.
constexpr const char* kChannel = "com.zevocast.interactive";
constexpr int kRemoteStreams = 12;
constexpr int kFps = 15;
// Four bytes per pixel: 921,600 bytes here and 8,294,400 for the screen share.
constexpr size_t kSmallFrame = 640 * 360 * 4;
constexpr size_t kShareFrame = 1920 * 1080 * 4;
constexpr auto kMeasured = 10s;

// User and system time of all the process's threads together, so the simulation's own work is part
// of it.
double ProcessCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The host's side: the platform thread, the application's end of the channel
// and the texture store, with the plug-in registered.
class Classroom {
 public:
  Classroom() {
    hub_.application().SetMessageHandler(kChannel, [this](std::vector<uint8_t> message, toolkit::BinaryReply reply) {
      const auto call = toolkit::StandardMethodCodec::DecodeMethodCall(message);
      const auto* event = call ? call->arguments().GetIf<EncodableMap>() : nullptr;
      if (event != nullptr) {
        const auto type = event->find(EncodableValue("type"));
        // 2 and 18 report a stream's new texture.
        if (type != event->end() && (type->second == EncodableValue(2) || type->second == EncodableValue(18))) {
          ++textures_reported_;
        }
      }
      // Every message is answered, including one that does not decode or carries no map.
      reply(toolkit::StandardMethodCodec::EncodeSuccessEnvelope());
    });
    VantroInteractivePluginRegisterWithRegistrar(registrar_->ref());
  }
  // The registrar goes first, and the tasks its teardown may have queued then run while the hub
  // and texture store still exist.
  ~Classroom() {
    registrar_.reset();
    runner_.RunPending();
  }

  // Pending tasks are run before returning, so work the call has already queued on the runner is
  // not left for the next call.
  void Call(const std::string& method, const EncodableValue& arguments = EncodableValue()) {
    hub_.application().Send(kChannel,
                            toolkit::StandardMethodCodec::EncodeMethodCall(toolkit::MethodCall(method, arguments)));
    runner_.RunPending();
  }
  // Plays the platform thread until `done` or the limit.
  bool RunUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    return runner_.RunUntil(done, limit);
  }
  void Run(std::chrono::milliseconds duration) {
    // The predicate is never true, so each inner run lasts its 5 ms slice. The total can overshoot
    // `duration` slightly, which is why callers that need a rate measure the wall time themselves.
    const auto until = std::chrono::steady_clock::now() + duration;
    while (std::chrono::steady_clock::now() < until) runner_.RunUntil([] { return false; }, 5ms);
  }
  int textures_reported() const { return textures_reported_; }

 private:
  // Declared first because the hub, the store and the registrar are all built on it; members are
  // destroyed in reverse, so it also outlives them.
  toolkit::QueuedTaskRunner runner_;
  toolkit::MessengerHub hub_{runner_};
  toolkit::TextureStore textures_{runner_};
  std::unique_ptr<toolkit::PluginRegistrar> registrar_ =
      std::make_unique<toolkit::PluginRegistrar>(hub_.native(), textures_, runner_);
  int textures_reported_ = 0;
};

double ThreadCpuMilliseconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// CPU time of one plain copy of `bytes`, over as many buffers as the
// classroom has streams of that size, counted like the plug-in's copies.
double MemcpyMilliseconds(size_t bytes, int buffers) {
  // Filling both sets writes to all their pages before the clock starts, so first-touch page
  // faults are not charged to the copies.
  std::vector<std::vector<uint8_t>> sources(static_cast<size_t>(buffers), std::vector<uint8_t>(bytes, 0x5a));
  std::vector<std::vector<uint8_t>> targets(static_cast<size_t>(buffers), std::vector<uint8_t>(bytes, 0));
  constexpr int kRounds = 60;
  const double started = ThreadCpuMilliseconds();
  for (int round = 0; round < kRounds; ++round) {
    for (int i = 0; i < buffers; ++i) {
      std::memcpy(targets[static_cast<size_t>(i)].data(), sources[static_cast<size_t>(i)].data(), bytes);
      // Keeps the compiler from dropping copies whose results are never read.
      benchmark::DoNotOptimize(targets[static_cast<size_t>(i)].data());
    }
  }
  // Averaged over all copies: 60 rounds of 13 buffers make 780.
  return (ThreadCpuMilliseconds() - started) / (kRounds * buffers);
}

// The totals only grow, so the cost of a stretch is the difference of two snapshots. With no frame
// in between the answer is 0 rather than a division by zero.
double MillisecondsPerFrame(const sim::FrameDeliveries& before, const sim::FrameDeliveries& after) {
  const int64_t frames = after.frames - before.frames;
  if (frames == 0) return 0;
  return std::chrono::duration<double, std::milli>(after.inside_callbacks - before.inside_callbacks).count() / frames;
}

void ClassroomFramesIntoTextures(benchmark::State& state) {
  for (auto _ : state) {
    // Clears what an earlier run left in the simulation before this run's settings are applied.
    sim::Reset();
    sim::SetReplyDelay(0ms);
    sim::SetStatisticsInterval(0ms);
    sim::SetRemoteFrameRate(kFps);
    double cpu_per_second = 0;
    double wall = 0;
    // Index 0 holds the totals before the measured stretch and index 1 those after it; they are
    // declared outside the block because they are read after the classroom has ended.
    sim::FrameDeliveries camera[2];
    sim::FrameDeliveries remote[2];
    sim::FrameDeliveries share[2];
    {
      // The inner block ends the classroom before the simulation is reset and before the plain
      // copies are timed, so the plug-in is no longer there to compete with them.
      Classroom classroom;
      classroom.Call("setPublicServiceInfo", EncodableMap{{"serviceName", "bench"}, {"channelId", "bench"}});
      classroom.Call("loadEngineData", EncodableMap{{"roomId", "room"}, {"userId", "teacher"}});
      classroom.Call("enableVideo");
      classroom.Call("setVideoEncoderConfiguration",
                     EncodableMap{{"width", 640}, {"height", 360}, {"frameRate", kFps}, {"bitrate", 400}});
      classroom.Call("setupLocalVideo", EncodableMap{{"renderMode", 2}, {"userId", "teacher"}, {"streamName", "cam"}});
      classroom.Call("startPreview");
      classroom.Call("joinChannel");
      for (int i = 0; i < kRemoteStreams; ++i) {
        const std::string user = "student-" + std::to_string(i);
        classroom.Call("setupRemoteVideo", EncodableMap{{"userId", user}, {"streamName", "cam-" + user}});
      }
      classroom.Call(
          "startScreenCapture",
          EncodableMap{
              {"sourceType", 1},
              {"userId", "teacher"},
              {"streamName", "share"},
              {"options",
               EncodableMap{{"screenId", 1}, {"width", 1920}, {"height", 1080}, {"fps", kFps}, {"bitrate", 2048}}}});
      // The 12 remote streams plus the own camera and the screen share make 14 textures. Measuring
      // earlier would count streams that are not yet delivering.
      if (!classroom.RunUntil([&] { return classroom.textures_reported() == kRemoteStreams + 2; }, 10000ms)) {
        state.SkipWithError("not every stream reached a texture");
        return;
      }
      // One second for start-up work to die down before the first snapshot.
      classroom.Run(1000ms);

      camera[0] = sim::Deliveries(sim::FrameSource::kCamera);
      remote[0] = sim::Deliveries(sim::FrameSource::kRemote);
      share[0] = sim::Deliveries(sim::FrameSource::kScreenCapture);
      const double cpu_before = ProcessCpuSeconds();
      const auto started = std::chrono::steady_clock::now();
      classroom.Run(std::chrono::duration_cast<std::chrono::milliseconds>(kMeasured));
      wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
      // Divided by the measured wall time, not the nominal 10 s. A value of 1 means one core kept
      // fully busy.
      cpu_per_second = (ProcessCpuSeconds() - cpu_before) / wall;
      camera[1] = sim::Deliveries(sim::FrameSource::kCamera);
      remote[1] = sim::Deliveries(sim::FrameSource::kRemote);
      share[1] = sim::Deliveries(sim::FrameSource::kScreenCapture);
    }
    sim::Reset();

    const auto inside = [&](const sim::FrameDeliveries* d) {
      return std::chrono::duration<double>(d[1].inside_callbacks - d[0].inside_callbacks).count();
    };
    // 13 buffers, for the remote streams and the own camera, so the copies range over as much
    // memory as that many separate streams.
    const double small_memcpy = MemcpyMilliseconds(kSmallFrame, kRemoteStreams + 1);
    const double share_memcpy = MemcpyMilliseconds(kShareFrame, 1);
    state.counters["cpu_s_per_s"] = cpu_per_second;
    state.counters["plugin_callbacks_s_per_s"] = (inside(camera) + inside(remote) + inside(share)) / wall;
    // With all 14 streams at 15 fps this approaches 210; a clearly lower value means frames were
    // not delivered on time.
    state.counters["frames_per_s"] = static_cast<double>(camera[1].frames - camera[0].frames + remote[1].frames -
                                                         remote[0].frames + share[1].frames - share[0].frames) /
                                     wall;
    state.counters["copy_ms_640x360"] = MillisecondsPerFrame(remote[0], remote[1]);
    state.counters["copy_ms_camera_640x360"] = MillisecondsPerFrame(camera[0], camera[1]);
    state.counters["copy_ms_1920x1080"] = MillisecondsPerFrame(share[0], share[1]);
    state.counters["memcpy_ms_640x360"] = small_memcpy;
    state.counters["memcpy_ms_1920x1080"] = share_memcpy;
    // Copies per second times milliseconds per copy, turned into seconds. At 0.1 ms for a small
    // frame and 1 ms for the share, 195 small and 15 large copies take 19.5 + 15 = 34.5 ms, or
    // 0.0345 s per second.
    state.counters["memcpy_floor_s_per_s"] = ((kRemoteStreams + 1) * kFps * small_memcpy + kFps * share_memcpy) / 1000;
  }
}
// One iteration is enough, as it averages over its own 10 s. The time the library prints also
// covers set-up and the plain copies, so the counters are the result to read.
BENCHMARK(ClassroomFramesIntoTextures)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
