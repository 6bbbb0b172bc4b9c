// 1000 join/leave cycles of the room system against the fake signalling server
// and the fake native side, on the real clock with no delays on either side:
// the time per cycle, the resident memory before and after, and what is left
// behind (timers, connections, clients, listeners, subscriptions). Then a
// flood of new users while the classroom page shows the room: the longest
// the UI thread went without a turn, the users kept, and the time to leave.
#include "classroom/interactive/vantro_interactive_plugin.h"
#include "classroom/room/room_system.h"
#include "classroom/signalling/socket_system.h"
#include "classroom_bench_setup.h"
#include "classroom_ui/content/room_content.h"
#include "classroom_ui/room/room.h"
#include "fake_interactive_native.h"
#include "core/log/logger.h"
#include "core/services/connectivity_monitor.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

using namespace kelvo;
using namespace kelvo::classroom;

constexpr int warmUpCycles = 50;
constexpr int measuredCycles = 1000;

long residentKiB() {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : status.readAll().split('\n')) {
    if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').first().toLong();
  }
  return -1;
}

bool spinUntil(const std::function<bool()>& condition, int limitMs = 20000) {
  QDeadlineTimer deadline(limitMs);
  while (!condition()) {
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  return true;
}

// Online, and able to count who listens to its changes.
class CountingMonitor : public ConnectivityMonitor {
public:
  CountingMonitor() { ConnectivityMonitor::setInstance(this); }
  ~CountingMonitor() override { ConnectivityMonitor::setInstance(nullptr); }
  Connection connection() const override { return Connection::wifi; }
  int subscribers() const { return receivers(SIGNAL(connectionChanged(kelvo::Connection))); }
};

class Events : public RoomSystemListener {
public:
  void onRoomSystemEvent(RoomSystemListenerType type, const RoomEventPayload&) override {
    if (type == RoomSystemListenerType::onJoinRoom) ++loaded;
    if (type == RoomSystemListenerType::onJoinChannel) ++joined;
    if (type == RoomSystemListenerType::onError) ++errors;
  }
  int loaded = 0;
  int joined = 0;
  int errors = 0;
};

RoomModel room(int cycle) {
  TCourse course;
  course.course_id = QStringLiteral("c1");
  return RoomModel(course, QStringLiteral("王老师"), QStringLiteral("c1_soak_%1").arg(cycle), QStringLiteral("601"));
}

// One class: join, the channel, the camera, and out again.
bool cycle(RoomSystem& system, Events& events, int number) {
  const int loaded = events.loaded;
  const int joined = events.joined;
  system.prepare(room(number));
  system.addListener(&events);
  system.joinRoom();
  if (!spinUntil([&] { return events.loaded > loaded; })) return false;
  system.joinChannel();
  if (!spinUntil([&] { return events.joined > joined; })) return false;
  system.startPreview();
  system.addLocalCameraStream();
  system.leaveRoom();
  system.removeListener(&events);
  return true;
}

struct FloodFigures {
  bool joined = false;
  bool drained = false;
  double longestStallMs = 0;
  std::size_t kept = 0;
  // The video area's tiles, and when the last of them was made after the flood began.
  std::size_t tiles = 0;
  double tilesMs = 0;
  double leaveMs = 0;
};

// The page in a shown window joins; the server then sends the contexts of
// `users` new users back to back.
FloodFigures flood(RoomSystem& system, Events& events, testing::FakeSignallingServer& server, int users) {
  FloodFigures figures;
  system.prepare(room(-1));
  system.addListener(&events);
  const int joined = events.joined;
  QWidget window;
  window.resize(1280, 800);
  auto* page = new classroom_ui::Room(QStringLiteral("Kelvo"), QStringLiteral("[RoomUI] "), QStringLiteral("c1"),
                                      classroom_ui::roomSystemApi(), &window);
  page->resize(window.size());
  window.show();
  figures.joined = spinUntil([&] { return events.joined > joined; });
  if (!figures.joined) return figures;
  spinUntil([] { return false; }, 200);

  QElapsedTimer sinceTurn;
  sinceTurn.start();
  QTimer turns;
  turns.setInterval(0);
  QObject::connect(&turns, &QTimer::timeout, [&] {
    figures.longestStallMs = std::max(figures.longestStallMs, sinceTurn.nsecsElapsed() / 1e6);
    sinceTurn.restart();
  });
  turns.start();
  QElapsedTimer sinceFlood;
  sinceFlood.start();
  server.sendContextFlood(QStringLiteral("s"), users);
  // Frames are read in order: once the last user has taken the place of the
  // first, the flood has been read.
  server.sendUserLeft(QStringLiteral("s1"));
  server.sendUserContext({QStringLiteral("last"), QStringLiteral("last"), 0, {}});
  figures.drained = spinUntil([&] {
    const auto& list = system.remoteUsers().value();
    return !list.empty() && list.back()->value()->userId == QStringLiteral("last");
  });
  // The tiles of a burst are made over several turns: the stalls until the last one count too.
  spinUntil([&] { return page->content()->cameraTiles().size() == system.cameraStreams().size(); });
  figures.tilesMs = sinceFlood.nsecsElapsed() / 1e6;
  figures.tiles = page->content()->cameraTiles().size();
  spinUntil([] { return false; }, 200);
  turns.stop();
  figures.kept = system.remoteUsers().size();

  QElapsedTimer leaving;
  leaving.start();
  delete page;
  system.leaveRoom();
  figures.leaveMs = leaving.nsecsElapsed() / 1e6;
  system.removeListener(&events);
  return figures;
}

}  // namespace

int main(int argc, char** argv) {
  QTemporaryDir home;
  bench::useBenchHome(home);
  QApplication app(argc, argv);
  Logger::setLogLevel(LogLevel::none);
  const std::unique_ptr<testing::FakeSignallingServer> server = bench::startSignalling(
      {{"7", "学生", 0, {{"camera", "cam7", 1, "r7"}}}, {"8", "助教", 1, {{"camera", "cam8", 1, "r8"}}}});
  if (!server) return 1;

  CountingMonitor connectivity;
  testing::FakeInteractiveNative native;
  native.recordCalls = false;
  RoomSystem& system = RoomSystem::instance();
  Events events;

  for (int i = 0; i < warmUpCycles; ++i) {
    if (!cycle(system, events, i)) {
      std::fprintf(stderr, "warm-up cycle %d did not join\n", i);
      return 1;
    }
    server->clearFrames();
  }
  spinUntil([] { return SocketSystem::instanceCount() == 0; });
  const long before = residentKiB();

  std::vector<double> millis;
  millis.reserve(measuredCycles);
  QElapsedTimer total;
  total.start();
  for (int i = 0; i < measuredCycles; ++i) {
    QElapsedTimer one;
    one.start();
    if (!cycle(system, events, warmUpCycles + i)) {
      std::fprintf(stderr, "cycle %d did not join\n", i);
      return 1;
    }
    millis.push_back(one.nsecsElapsed() / 1e6);
    // The record of frames is the fake server's memory, not the room's.
    server->clearFrames();
    if ((i + 1) % 250 == 0) std::printf("after %d cycles: %ld KiB resident\n", i + 1, residentKiB());
  }
  const double totalMs = total.nsecsElapsed() / 1e6;
  const bool closed = spinUntil([&] { return SocketSystem::instanceCount() == 0 && server->openConnections() == 0; });
  const long after = residentKiB();

  std::sort(millis.begin(), millis.end());
  std::printf("join/leave cycles: %d (after %d to warm up), errors %d\n", measuredCycles, warmUpCycles, events.errors);
  std::printf("time per cycle: mean %.2f ms, median %.2f ms, 95th percentile %.2f ms\n", totalMs / measuredCycles,
              millis[millis.size() / 2], millis[millis.size() * 95 / 100]);
  std::printf("resident memory: %ld KiB before, %ld KiB after, growth %ld KiB (%.2f KiB per cycle)\n", before, after,
              after - before, static_cast<double>(after - before) / measuredCycles);
  std::printf("left behind: %d room timers, %d signalling clients, %d server connections (%s), "
              "%zu room listeners, %zu channel listeners, %d connectivity subscriptions; %d connections accepted\n",
              system.runningTimerCount(), SocketSystem::instanceCount(), server->openConnections(),
              closed ? "all closed" : "NOT all closed", system.listenerCount(),
              VantroInteractivePlugin::instance().listenerCount(), connectivity.subscribers(),
              server->connectionsAccepted());
  const bool clean = closed && system.runningTimerCount() == 0 && system.listenerCount() == 0 &&
                     VantroInteractivePlugin::instance().listenerCount() == 0 && connectivity.subscribers() == 1 &&
                     events.errors == 0;

  const int floodUsers = static_cast<int>(RoomSystem::maxRemoteUsers) + 500;
  const FloodFigures figures = flood(system, events, *server, floodUsers);
  std::printf("context flood: %d new users sent back to back, %zu kept (the room's bound is %zu); %zu video tiles, "
              "the last made %.1f ms after the flood began; longest UI-thread stall %.1f ms; leaving the full room "
              "%.1f ms\n",
              floodUsers, figures.kept, RoomSystem::maxRemoteUsers, figures.tiles, figures.tilesMs,
              figures.longestStallMs, figures.leaveMs);
  const bool flooded = figures.joined && figures.drained && figures.kept == RoomSystem::maxRemoteUsers;
  return clean && flooded ? 0 : 1;
}
