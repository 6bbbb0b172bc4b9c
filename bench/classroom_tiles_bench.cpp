// The classroom with 1 + 12 camera tiles, drawn offscreen: the room system
// joins the fake signalling server, whose join reply lists twelve students,
// the real interactive plug-in plays the real-time stand-in's pictures (the
// students 640x360 at 15 fps), and the classroom page shows them in a
// 1280x800 window. Reported: the whole process's CPU per second with the page
// shown and with it hidden (frames still copied into the views, nothing
// drawn), the time from a frame's arrival in the plug-in (its texture marked)
// to the paint that shows it, and the texture copy alone (one 640x360 frame
// out of the store into the view's image, and a plain memcpy of its bytes).
#include "classroom/room/room_system.h"
#include "classroom_bench_setup.h"
#include "classroom_ui/content/room_canvas.h"
#include "classroom_ui/content/room_content.h"
#include "classroom_ui/room/room.h"
#include "fake_signalling_server.h"
#include "kelvo_testing/test_certificates.h"
#include "core/log/logger.h"
#include "core/net/trusted_authorities.h"
#include "core/services/app_channels.h"
#include "core/services/app_textures.h"
#include "core/services/cache_system.h"
#include "core/services/connectivity_monitor.h"
#include "core/services/preferences.h"
#include "core/startup/my_app.h"
#include "core/startup/root_window.h"
#include "toolkit/messenger_hub.h"
#include "toolkit/plugin_registrar.h"
#include "toolkit/texture_store.h"
#include "toolkit_qt/qt_task_runner.h"
#include "toolkit_qt/texture_view.h"
#include "vantro_interactive_plugin/vantro_interactive_plugin_registration.h"
#include "zevo_interact/simulation.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace {

using namespace kelvo;
using namespace std::chrono_literals;
namespace sim = ZEVO::INTERACT::Simulation;

// Together with the teacher's own camera this makes 13 tiles. The failure message in main spells
// out that 13, so it has to change along with this number.
constexpr int students = 12;
constexpr int fps = 15;
// The length of one measured phase; main runs two of them, shown and hidden.
constexpr auto measured = 10s;

qint64 steadyNanoseconds() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// User plus system time of all the process's threads, so the difference over a second can exceed
// one second when several threads are busy.
double processCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Counts only the calling thread's CPU time, which keeps other threads' work and time spent
// descheduled out of the copy figures. Only the difference of two calls on the same thread means
// anything.
double threadCpuMicroseconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e6 + static_cast<double>(now.tv_nsec) / 1e3;
}

// Runs the event loop (sleeping while it has nothing to do, so that the
// measured CPU is the classroom's own) for `duration`.
void spinFor(std::chrono::milliseconds duration) {
  QEventLoop loop;
  QTimer::singleShot(duration, &loop, &QEventLoop::quit);
  loop.exec();
}

// The condition is tried once before any waiting and then about every 10 ms, on the calling thread
// and between turns of the event loop. It may therefore touch widgets, and it must bear being
// called many times.
bool spinUntil(const std::function<bool()>& condition, int limitMs = 20000) {
  QDeadlineTimer deadline(limitMs);
  while (!condition()) {
    if (deadline.hasExpired()) return false;
    spinFor(10ms);
  }
  return true;
}

// Sorts its own copy and picks the element at fraction times size, rounded down. With 300 values,
// 0.5 picks index 150, and 1.0 would pick 300, which is clamped to 299, the largest. No values
// give 0.
double percentile(std::vector<double> values, double fraction) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[std::min(values.size() - 1, static_cast<std::size_t>(fraction * static_cast<double>(values.size())))];
}

// The host's textures as the plug-in sees them, noting when each texture's
// latest frame arrived (marked on the library's threads).
class ArrivalClock final : public toolkit::TextureRegistrar {
public:
  // Keeps a reference, so the store has to outlive this object; main declares the store first.
  explicit ArrivalClock(toolkit::TextureStore& store) : _store(store) {}

  int64_t RegisterTexture(toolkit::PixelBufferTexture texture) override {
    return _store.RegisterTexture(std::move(texture));
  }
  bool MarkTextureFrameAvailable(int64_t textureId) override {
    {
      // The time is noted before the store hears of the frame, so a paint set off by the mark
      // already finds it. The lock ends with this block, so the store is never called with it
      // held.
      std::lock_guard lock(_mutex);
      _arrived[textureId] = steadyNanoseconds();
    }
    return _store.MarkTextureFrameAvailable(textureId);
  }
  bool UnregisterTexture(int64_t textureId) override { return _store.UnregisterTexture(textureId); }

  // Gives 0 for a texture that has had no frame marked yet, which DrawClock takes as nothing to
  // measure.
  qint64 arrived(int64_t textureId) {
    std::lock_guard lock(_mutex);
    const auto found = _arrived.find(textureId);
    return found == _arrived.end() ? 0 : found->second;
  }

private:
  toolkit::TextureStore& _store;
  std::mutex _mutex;
  // Guarded by _mutex, as marks and paints come from different threads. A newer frame overwrites
  // the older time, so frames replaced before a paint leave no latency.
  std::unordered_map<int64_t, qint64> _arrived;
};

// Notes, at each paint of a tile's view, how long ago the frame it shows arrived.
class DrawClock : public QObject {
public:
  explicit DrawClock(ArrivalClock& arrivals) : _arrivals(arrivals) {}

  void watch(toolkit::app::TextureView* view) {
    // The polled condition in main hands over the same views again and again; each is registered
    // once.
    if (std::find(_views.begin(), _views.end(), view) != _views.end()) return;
    _views.push_back(view);
    view->installEventFilter(this);
  }
  // The arrival times in _shown stay, so a frame already painted before the reset isn't counted as
  // new in the next phase.
  void reset() {
    _latencies.clear();
    _paints = 0;
  }
  const std::vector<double>& latenciesMs() const { return _latencies; }
  int paints() const { return _paints; }

protected:
  // Runs before the view handles the event, so a latency ends where painting starts and leaves out
  // the drawing itself. Returning false lets the view paint as usual.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Paint) return false;
    // The cast holds because watch, which takes only TextureViews, is what installs this filter.
    auto* view = static_cast<toolkit::app::TextureView*>(watched);
    ++_paints;
    const qint64 arrived = _arrivals.arrived(view->textureId());
    qint64& shown = _shown[view->textureId()];
    // Only the first paint of a frame counts. A frame that arrives at 100 ms and is painted at 104
    // ms adds 4 ms; a repaint at 110 ms with no newer frame raises the paint count alone.
    if (arrived != 0 && arrived != shown) {
      _latencies.push_back(static_cast<double>(steadyNanoseconds() - arrived) / 1e6);
      shown = arrived;
    }
    return false;
  }

private:
  ArrivalClock& _arrivals;
  std::vector<toolkit::app::TextureView*> _views;
  // The arrival time last counted for each texture; a texture not seen before starts at 0.
  std::unordered_map<int64_t, qint64> _shown;
  std::vector<double> _latencies;
  int _paints = 0;
};

// Reports wifi at all times and is the application's monitor for as long as it lives.
class OnlineMonitor : public ConnectivityMonitor {
public:
  OnlineMonitor() { ConnectivityMonitor::setInstance(this); }
  ~OnlineMonitor() override { ConnectivityMonitor::setInstance(nullptr); }
  Connection connection() const override { return Connection::wifi; }
};

// What one phase yields: CPU seconds and tile paints per second of wall time, and latencies in
// milliseconds.
struct Phase {
  double cpuPerSecond = 0;
  double paintsPerSecond = 0;
  std::vector<double> latencies;
};

Phase measure(DrawClock& draws) {
  draws.reset();
  const double cpuBefore = processCpuSeconds();
  QElapsedTimer wall;
  wall.start();
  spinFor(measured);
  // Divides by the time that really passed, as the event loop may return later than asked: 4 s of
  // CPU over 10 s gives 0.4. The latencies are copied into the result, so the next reset doesn't
  // empty them.
  const double seconds = static_cast<double>(wall.nsecsElapsed()) / 1e9;
  return {(processCpuSeconds() - cpuBefore) / seconds, draws.paints() / seconds, draws.latenciesMs()};
}

}  // namespace

int main(int argc, char** argv) {
  QTemporaryDir home;
  bench::useBenchHome(home);
  QApplication app(argc, argv);
  Logger::setLogLevel(LogLevel::none);

  QList<testing::FakeSignallingServer::User> users;
  for (int i = 0; i < students; ++i) {
    // Ids run from 2000 to 2011, and each student's stream names are built from the id, such as
    // cam-2000, so no two students share a stream.
    const QString id = QString::number(2000 + i);
    users.append({id, QStringLiteral("学生%1").arg(i + 1), 0,
                  {{QStringLiteral("camera"), QStringLiteral("cam-") + id, 1, QStringLiteral("rtc://") + id}}});
  }
  const std::unique_ptr<testing::FakeSignallingServer> server = bench::startSignalling(users);
  if (!server) return 1;
  OnlineMonitor connectivity;

  sim::Reset();
  sim::SetReplyDelay(0ms);
  sim::SetStatisticsInterval(0ms);
  sim::SetRemoteFrameRate(fps);
  toolkit::app::QtTaskRunner runner;
  toolkit::MessengerHub hub(runner);
  toolkit::TextureStore store(runner);
  // Sits between the plug-in and the store: the registrar is given this clock, while the
  // application is given the store itself. That way the plug-in's marks are timed and the views
  // read frames directly.
  ArrivalClock arrivals(store);
  auto registrar = std::make_unique<toolkit::PluginRegistrar>(hub.native(), arrivals, runner);
  VantroInteractivePluginRegisterWithRegistrar(registrar->ref());
  AppChannels::setMessenger(&hub.application());
  AppTextures::setStore(&store);

  auto window = std::make_unique<RootWindow>();
  window->resize(1280, 800);
  window->startRootView();
  TCourse course;
  course.course_id = QStringLiteral("301");
  course.name = QStringLiteral("数学课");
  classroom::RoomSystem::instance().prepare(
      classroom::RoomModel(course, QStringLiteral("王老师"), QStringLiteral("301_bench"), QStringLiteral("601")));
  // The pointer is used until the navigator pops the page near the end; sizes and the texture id
  // are read from it before then.
  auto* page = new classroom_ui::Room(QStringLiteral("Kelvo"), QStringLiteral("[RoomUI] "), QStringLiteral("301"));
  window->rootView()->navigator()->push(page);

  DrawClock draws(arrivals);
  // True once all 13 tiles hold a picture. It also registers the views it passes on the way, even
  // when a later tile isn't ready, and so every view is watched by the time it succeeds.
  const auto allTilesShowPictures = [&] {
    const std::vector<classroom_ui::RoomCanvas*> tiles = page->content()->cameraTiles();
    if (tiles.size() != students + 1) return false;
    for (classroom_ui::RoomCanvas* tile : tiles) {
      if (!tile->video() || tile->video()->frame().isNull()) return false;
      draws.watch(tile->video());
    }
    return true;
  };
  if (!spinUntil(allTilesShowPictures)) {
    std::fprintf(stderr, "the classroom did not show 13 pictures\n");
    return 1;
  }
  // The report takes the first tile for the teacher's own camera and the last for a student.
  const QSize cameraSize = page->content()->cameraTiles().front()->video()->frame().size();
  const QSize studentSize = page->content()->cameraTiles().back()->video()->frame().size();
  const QSize tileSize = page->content()->cameraTiles().back()->size();
  // Gives the work of joining and laying out a second to die down, so that it doesn't weigh on the
  // first phase.
  spinFor(1000ms);

  const Phase shown = measure(draws);
  window->hide();
  // Lets the work of hiding the window pass before the second phase starts.
  spinFor(500ms);
  const Phase hidden = measure(draws);

  // The texture copy alone: what a view does with each new frame of a student.
  const int64_t studentTexture = page->content()->cameraTiles().back()->video()->textureId();
  // Kept across the copies, so it is allocated on the first one only; the median hides that dearer
  // first copy.
  QImage image;
  std::vector<double> copies;
  for (int i = 0; i < 300; ++i) {
    const double started = threadCpuMicroseconds();
    store.CopyFrame(studentTexture, 0, 0, [&](const toolkit::PixelBuffer& pixels) {
      const int width = static_cast<int>(pixels.width);
      const int height = static_cast<int>(pixels.height);
      if (image.width() != width || image.height() != height) image = QImage(width, height, QImage::Format_RGBA8888);
      // Source rows are packed without padding, four bytes a pixel: in a 640-pixel-wide frame, row
      // 2 starts at byte 5120.
      for (int y = 0; y < height; ++y) {
        std::memcpy(image.scanLine(y), pixels.buffer + static_cast<std::size_t>(y) * pixels.width * 4,
                    pixels.width * 4);
      }
    });
    copies.push_back(threadCpuMicroseconds() - started);
  }
  // The same number of bytes as one student frame: 640 x 360 x 4 is 921600.
  const std::size_t frameBytes = static_cast<std::size_t>(studentSize.width()) * studentSize.height() * 4;
  std::vector<uint8_t> source(frameBytes, 0x5a);
  std::vector<uint8_t> target(frameBytes);
  std::vector<double> memcpys;
  for (int i = 0; i < 300; ++i) {
    const double started = threadCpuMicroseconds();
    std::memcpy(target.data(), source.data(), frameBytes);
    memcpys.push_back(threadCpuMicroseconds() - started);
    // The target starts zeroed, so finding the pattern shows that the copy took place; reading it
    // also keeps the copies from being optimised away.
    if (target[static_cast<std::size_t>(i) % frameBytes] != 0x5a) return 1;
  }

  // Taken down from the user's side inward: the room is left and the page popped, the loop runs to
  // finish what that set going, and then the window goes. The application's pointers to the hub
  // and the store are cleared while both still exist, and the registrar goes before the objects it
  // was built on.
  classroom::RoomSystem::instance().leaveRoom();
  window->rootView()->navigator()->pop();
  spinFor(300ms);
  window.reset();
  AppTextures::setStore(nullptr);
  AppChannels::setMessenger(nullptr);
  registrar.reset();
  sim::Reset();

  std::printf("tiles: 1 + %d; own camera %dx%d, students %dx%d at %d fps; tile %dx%d in a 1280x800 window\n", students,
              cameraSize.width(), cameraSize.height(), studentSize.width(), studentSize.height(), fps, tileSize.width(),
              tileSize.height());
  std::printf("whole process CPU: %.3f s per s with the page shown (%.0f tile paints per s), "
              "%.3f s per s with it hidden (frames copied, nothing drawn)\n",
              shown.cpuPerSecond, shown.paintsPerSecond, hidden.cpuPerSecond);
  // Only the shown phase's latencies are reported; a fraction of 1.0 gives the maximum.
  std::printf("frame arrival in the plug-in to its draw: median %.2f ms, 95th percentile %.2f ms, max %.2f ms "
              "(%zu frames)\n",
              percentile(shown.latencies, 0.5), percentile(shown.latencies, 0.95), percentile(shown.latencies, 1.0),
              shown.latencies.size());
  std::printf("texture copy alone (one student frame into the view's image): median %.1f us; memcpy of its %zu "
              "bytes: median %.1f us\n",
              percentile(copies, 0.5), frameBytes, percentile(memcpys, 0.5));
  return 0;
}
