// The application's share of watching a recorded lesson from a local nginx:
// the desktop page's initPlayer to the first picture drawn in its texture view
// beside the engine's own open-to-first-frame, and the whole application's CPU
// per second while a 1080p lesson plays on screen beside the engine alone, in
// the same run. The page gets its play address from the fake backend on
// loopback, as it would from the real one.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "lessons/desktop/playback_desktop.h"
#include "app_bench_setup.h"
#include "engine_bench_media.h"
#include "fake_backend.h"
#include "fake_backend_data.h"
#include "kelvo_testing/nginx_server.h"
#include "kelvo_testing/test_certificates.h"
#include "core/services/app_channels.h"
#include "core/services/app_textures.h"
#include "toolkit_qt/host.h"
#include "toolkit_qt/texture_view.h"
#include "velplayer_api.h"
#include "core/views/navigator.h"
#include "player_client/views/zevo_player.h"
#include "zevoplayer_plugin/zevo_player_plugin_registration.h"

namespace {

using Clock = std::chrono::steady_clock;
using kelvo::testing::Json;

// Runs the event loop, checking every 2 ms, until `done` or the limit; the
// loop sleeps between events, so the process's CPU is the application's own.
bool spinUntil(const std::function<bool()>& done, int limitMs = 30000) {
  QEventLoop loop;
  QTimer check;
  QElapsedTimer timer;
  timer.start();
  bool result = done();
  QObject::connect(&check, &QTimer::timeout, &loop, [&] {
    result = done();
    if (result || timer.elapsed() > limitMs) loop.quit();
  });
  if (!result) {
    check.start(2);
    loop.exec();
  }
  return result;
}

void runEventLoopFor(int milliseconds) {
  QEventLoop loop;
  QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
  loop.exec();
}

// 1920x1080 25 fps H.264 with AAC as 2 s HLS segments, 20 s.
std::filesystem::path fullHdLesson() {
  return engine_bench::madeHls(
      "bench-1080p-lesson-hls",
      {"-f", "lavfi", "-i", "testsrc2=size=1920x1080:rate=25:duration=20", "-f", "lavfi", "-i",
       "sine=frequency=440:sample_rate=44100:duration=20", "-c:v", "libx264", "-preset", "veryfast", "-pix_fmt",
       "yuv420p", "-g", "50", "-keyint_min", "50", "-sc_threshold", "0", "-c:a", "aac", "-ac", "2", "-hls_time", "2"});
}

// The application's world: its folders, the player plug-in on the host, the
// fake backend with a signed-in teacher, and nginx with the lessons.
struct Application {
  Application() {
    kelvo::bench::usePrivateHome(home.path());
    if (qEnvironmentVariableIsEmpty("SDL_AUDIODRIVER")) qputenv("SDL_AUDIODRIVER", "dummy");
    app = std::make_unique<QApplication>(argc, argv);
    host = std::make_unique<toolkit::app::Host>(*app);
    host->registerPlugin(ZevoPlayerPluginRegisterWithRegistrar);
    kelvo::AppChannels::setMessenger(&host->messenger());
    kelvo::AppTextures::setStore(&host->textures());

    kelvo::bench::trustTestAuthority();
    const auto& certs = kelvo::testing::TestCertificates::shared();
    backend.reset(kelvo::testing::FakeBackend::fromFiles(QString::fromStdString(certs.serverCertificate.string()),
                                                         QString::fromStdString(certs.serverKey.string())));
    backend->listenOnLoopback();
    kelvo::bench::signInFakeBackendTeacher(home.path(), backend->baseUrl());
  }

  // Plays `url` on a desktop page; answers when its texture view first drew a
  // frame, with the time since the page was made (its constructor runs initPlayer).
  // `answered` gets the time until the backend's play address made a controller.
  std::optional<double> openPage(const std::string& url, double* answered = nullptr) {
    backend->setData(QStringLiteral("/Device/getNvodUrl"), Json{{"playKey", "k"}, {"flashUrl", url}});
    ScheduleModelHolder holder;
    window = std::make_unique<kelvo::Navigator>();
    window->resize(1280, 800);
    window->show();
    const auto started = Clock::now();
    page = new kelvo::lessons::PlaybackDesktop(holder.lesson, QStringLiteral("1683129600"), 0);
    window->setRoot(page);
    bool drawn = false;
    std::optional<Clock::time_point> controllerAt;
    const bool ok = spinUntil([&] {
      if (!controllerAt && page->controller()) controllerAt = Clock::now();
      auto* view = page->playerView()->textureView();
      if (view && !view->frame().isNull()) {
        view->repaint();  // the frame is drawn now, not at the next turn
        drawn = true;
      }
      return drawn;
    });
    if (!ok) return std::nullopt;
    if (answered && controllerAt) *answered = std::chrono::duration<double>(*controllerAt - started).count();
    return std::chrono::duration<double>(Clock::now() - started).count();
  }

  void closePage() {
    auto controller = page->controller();
    window.reset();
    spinUntil([&] { return !controller || controller->disposed(); });
  }

  struct ScheduleModelHolder {
    ScheduleModelHolder() {
      lesson.id = QStringLiteral("702");
      lesson.name = QStringLiteral("bench");
      lesson.time_interval = QStringLiteral("09:00--09:45");
      kelvo::DeviceSnModel device;
      device.url = QStringLiteral("SN-1");
      lesson.device_sn = std::vector<std::optional<kelvo::DeviceSnModel>>{device};
    }
    kelvo::ScheduleModel lesson;
  };

  int argc = 1;
  char name[16] = "lesson_bench";
  char* argv[2] = {name, nullptr};
  QTemporaryDir home;
  std::unique_ptr<QApplication> app;
  std::unique_ptr<toolkit::app::Host> host;
  std::unique_ptr<kelvo::testing::FakeBackend> backend;
  engine_bench::ServedLesson lesson;
  std::unique_ptr<kelvo::Navigator> window;
  kelvo::lessons::PlaybackDesktop* page = nullptr;
};

// Made by the first benchmark, ended by main before the process exits (Qt's
// application object must not outlive main).
std::unique_ptr<Application>& applicationInstance() {
  static std::unique_ptr<Application> shared;
  return shared;
}

Application& application() {
  auto& shared = applicationInstance();
  if (!shared) shared = std::make_unique<Application>();
  return *shared;
}

struct FirstFrame {
  static void callback(const VelVideoFrame* frame, int64_t user) {
    auto* self = reinterpret_cast<FirstFrame*>(user);
    std::lock_guard lock(self->mutex);
    if (!self->seen && frame->kind == VEL_FRAME_RGBA) {
      self->at = Clock::now();
      self->seen = true;
      self->arrived.notify_all();
    }
  }
  bool wait() {
    std::unique_lock lock(mutex);
    return arrived.wait_for(lock, std::chrono::seconds(30), [&] { return seen; });
  }
  std::mutex mutex;
  std::condition_variable arrived;
  bool seen = false;
  Clock::time_point at;
};

std::optional<double> engineFirstFrame(const std::string& url) {
  FirstFrame first;
  const auto started = Clock::now();
  const int64_t h = ZU_ROVAR_Velplayer_OpenHls(url.c_str(), nullptr, 0, nullptr, nullptr, 0, "bench");
  ZU_ROVAR_Velplayer_SetVelVideoFrameCallBack(h, &FirstFrame::callback, reinterpret_cast<int64_t>(&first));
  ZU_ROVAR_Velplayer_Play_Live(h);
  const bool seen = first.wait();
  ZU_ROVAR_Velplayer_Close(h, 0);
  if (!seen) return std::nullopt;
  return std::chrono::duration<double>(first.at - started).count();
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// The engine alone and the page, alternating on the same lesson, so that a
// loaded machine weighs on both alike; the iteration time is the page's.
void PageInitPlayerToFirstPictureAgainstEngine(benchmark::State& state) {
  Application& a = application();
  std::vector<double> engine;
  std::vector<double> page;
  std::vector<double> backend;
  for (auto _ : state) {
    const auto engineSeconds = engineFirstFrame(a.lesson.url);
    double answered = 0;
    const auto pageSeconds = a.openPage(a.lesson.url, &answered);
    a.closePage();
    if (!engineSeconds || !pageSeconds) {
      state.SkipWithError("no picture");
      return;
    }
    engine.push_back(*engineSeconds * 1000);
    page.push_back(*pageSeconds * 1000);
    backend.push_back(answered * 1000);
    state.SetIterationTime(*pageSeconds);
  }
  state.counters["engine_median_ms"] = median(engine);
  state.counters["page_median_ms"] = median(page);
  state.counters["added_median_ms"] = median(page) - median(engine);
  state.counters["backend_median_ms"] = median(backend);
}

constexpr int measuredSeconds = 8;

// The 1080p lesson's playlist, served by an nginx of its own.
std::string fullHdUrl() {
  static const std::filesystem::path playlist = fullHdLesson();
  static kelvo::testing::NginxServer nginx(playlist.parent_path());
  return nginx.url("/" + playlist.filename().string());
}

void PageCpuPerSecond1080p(benchmark::State& state) {
  Application& a = application();
  const std::string url = fullHdUrl();
  for (auto _ : state) {
    if (!a.openPage(url)) {
      state.SkipWithError("no picture");
      break;
    }
    runEventLoopFor(1000);  // past the start-up
    const double cpuBefore = engine_bench::processCpuSeconds();
    const auto wallBefore = Clock::now();
    runEventLoopFor(measuredSeconds * 1000);
    const double wall = std::chrono::duration<double>(Clock::now() - wallBefore).count();
    state.counters["cpu_s_per_s"] = (engine_bench::processCpuSeconds() - cpuBefore) / wall;
    state.counters["position_s"] = double(a.page->controller()->value().position.count()) / 1000.0;
    a.closePage();
  }
}

void EngineCpuPerSecond1080p(benchmark::State& state) {
  const std::string url = fullHdUrl();
  for (auto _ : state) {
    FirstFrame first;
    const int64_t h = ZU_ROVAR_Velplayer_OpenHls(url.c_str(), nullptr, 0, nullptr, nullptr, 0, "bench");
    ZU_ROVAR_Velplayer_SetVelVideoFrameCallBack(h, &FirstFrame::callback, reinterpret_cast<int64_t>(&first));
    ZU_ROVAR_Velplayer_Play_Live(h);
    if (!first.wait()) {
      ZU_ROVAR_Velplayer_Close(h, 0);
      state.SkipWithError("no frame");
      break;
    }
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const double cpuBefore = engine_bench::processCpuSeconds();
    const auto wallBefore = Clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(measuredSeconds));
    const double wall = std::chrono::duration<double>(Clock::now() - wallBefore).count();
    state.counters["cpu_s_per_s"] = (engine_bench::processCpuSeconds() - cpuBefore) / wall;
    ZU_ROVAR_Velplayer_Close(h, 0);
  }
}

BENCHMARK(PageInitPlayerToFirstPictureAgainstEngine)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(15);
BENCHMARK(EngineCpuPerSecond1080p)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(PageCpuPerSecond1080p)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  applicationInstance().reset();
  benchmark::Shutdown();
  return 0;
}
