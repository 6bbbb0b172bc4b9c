// The teacher home's long lists against the fake backend on loopback (on a
// thread of its own, so that its work is not counted as the UI's): for a
// day's timetable, a list at the client's bound and a reply far above the
// reply cap (which the client refuses), the time from the pane's creation to
// its first rows, the longest stall of the UI loop meanwhile, the row widgets
// made and the memory the process took; then a scroll through the whole list.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>

#include "core/models/json_fields.h"
#include "course_select/playback/course_play_back.h"
#include "course_select/timetable/course_time_table.h"
#include "app_bench_setup.h"
#include "engine_bench_media.h"
#include "fake_backend.h"
#include "fake_backend_data.h"
#include "kelvo_testing/test_certificates.h"

namespace {

using Clock = std::chrono::steady_clock;
using kelvo::testing::Json;

bool spinUntil(const std::function<bool()>& done, int limitMs = 60000) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > limitMs) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  return true;
}

// The longest time the UI loop went without serving a 1 ms timer.
class StallWatch {
public:
  StallWatch() {
    QObject::connect(&_tick, &QTimer::timeout, [this] {
      const auto now = Clock::now();
      _longest = std::max(_longest, now - _last);
      _last = now;
    });
    _tick.start(1);
    _last = Clock::now();
  }
  double longestMs() const { return std::chrono::duration<double, std::milli>(_longest).count(); }

private:
  QTimer _tick;
  Clock::time_point _last;
  Clock::duration _longest{};
};

struct Application {
  Application() {
    kelvo::bench::usePrivateHome(home.path());
    app = std::make_unique<QApplication>(argc, argv);
    kelvo::bench::trustTestAuthority();
    const auto& certs = kelvo::testing::TestCertificates::shared();
    backend = kelvo::testing::FakeBackend::fromFiles(QString::fromStdString(certs.serverCertificate.string()),
                                                     QString::fromStdString(certs.serverKey.string()));
    backend->moveToThread(&serverThread);
    serverThread.start();
    onServerThread([this] { backend->listenOnLoopback(); });
    kelvo::bench::signInFakeBackendTeacher(home.path(), backend->baseUrl());
  }

  ~Application() {
    onServerThread([this] { backend->deleteLater(); });  // gone when its thread ends
    serverThread.quit();
    serverThread.wait();
  }

  void onServerThread(const std::function<void()>& work) {
    QMetaObject::invokeMethod(backend, work, Qt::BlockingQueuedConnection);
  }

  int argc = 1;
  char name[16] = "home_bench";
  char* argv[2] = {name, nullptr};
  QTemporaryDir home;
  std::unique_ptr<QApplication> app;
  QThread serverThread;  // the fake backend's; joined by the destructor
  kelvo::testing::FakeBackend* backend = nullptr;  // lives on serverThread
};

std::unique_ptr<Application>& applicationInstance() {
  static std::unique_ptr<Application> instance;
  return instance;
}

Application& application() {
  if (!applicationInstance()) applicationInstance() = std::make_unique<Application>();
  return *applicationInstance();
}

// One pane in a shown 1280 x 800 window: `rows` counts its row widgets made.
template<class Pane>
void measurePane(benchmark::State& state, const QString& path, const std::function<size_t(Pane&)>& rows) {
  Application& a = application();
  const int lessons = int(state.range(0));
  const Json data = kelvo::testing::fakeBackendLongData(path, lessons);
  a.onServerThread([&] { a.backend->setData(path, data); });
  state.counters["reply_kib"] = double(data.dump().size()) / 1024;
  for (auto _ : state) {
    const int64_t residentBefore = engine_bench::residentBytes();
    QWidget window;
    window.resize(1280, 800);
    window.show();
    StallWatch stalls;
    const auto started = Clock::now();
    auto* pane = new Pane(&window);
    pane->resize(window.size());
    pane->show();
    if (!spinUntil([&] { return pane->loaded(); })) {
      state.SkipWithError("no answer");
      return;
    }
    const double firstRowsMs = std::chrono::duration<double, std::milli>(Clock::now() - started).count();
    state.counters["first_rows_ms"] = firstRowsMs;
    state.counters["load_stall_ms"] = stalls.longestMs();
    state.counters["rows_made"] = double(rows(*pane));
    state.counters["rss_growth_mib"] = double(engine_bench::residentBytes() - residentBefore) / (1 << 20);

    // A scroll through the whole list, a screenful at a time.
    StallWatch scrollStalls;
    auto* scroll = pane->template findChild<QScrollArea*>();
    size_t mostRows = 0;
    const auto scrollStarted = Clock::now();
    for (int at = 0; scroll && at <= scroll->verticalScrollBar()->maximum(); at += scroll->viewport()->height()) {
      scroll->verticalScrollBar()->setValue(at);
      QCoreApplication::processEvents();
      mostRows = std::max(mostRows, rows(*pane));
    }
    state.counters["scroll_ms"] = std::chrono::duration<double, std::milli>(Clock::now() - scrollStarted).count();
    state.counters["scroll_stall_ms"] = scrollStalls.longestMs();
    state.counters["most_rows_made"] = double(mostRows);
    state.SetIterationTime(firstRowsMs / 1000);
  }
}

void Timetable(benchmark::State& state) {
  measurePane<kelvo::course_select::CourseTimeTable>(
      state, QStringLiteral("/CourseiSession/getCourseList"),
      [](kelvo::course_select::CourseTimeTable& pane) { return pane.rows().size(); });
}

void RecordedLessons(benchmark::State& state) {
  measurePane<kelvo::course_select::CoursePlayBack>(
      state, QStringLiteral("/CourseiSession/getCourseNvodList"),
      [](kelvo::course_select::CoursePlayBack& pane) { return pane.cards().size(); });
}

// A day's list, the client's bound, and 20,000 lessons (a reply above the cap).
BENCHMARK(Timetable)->Arg(20)->Arg(int(kelvo::json_fields::maxListLength))->Arg(20000)
    ->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(RecordedLessons)->Arg(20)->Arg(int(kelvo::json_fields::maxListLength))->Arg(20000)
    ->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  applicationInstance().reset();
  benchmark::Shutdown();
  return 0;
}
