/*
 * Takes a lesson from request to saved file in asynchronous steps: addTask gets the address,
 * choosePath the file, startTask makes the downloader, and taskStarted puts the task on the
 * running list. From addTask until the start is answered the request is counted in
 * _pendingRequests, and each way out of those steps gives that slot back once, through
 * releaseRequest or failRequest. A running task leaves through endTask, called on a final
 * downloader state or on network loss. Continuations compare _generation with the value they
 * captured, so those begun before a reset do nothing.
 */
#include "course_select/download/down_load.h"

#include "course_select/download/download_file_name.h"
#include "course_select/download/player_downloader.h"
#include "course_select/download/save_file_chooser.h"
#include "core/log/log.h"
#include "core/net/address_log_form.h"
#include "core/net/net_work_api_manager.h"
#include "core/net/response_data.h"
#include "core/services/clock.h"
#include "core/services/event_bus.h"
#include "core/views/toast.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <algorithm>

namespace kelvo::course_select {

const QString DownLoad::fullText = QStringLiteral("下载任务已满，请稍后再试");
const QString DownLoad::networkLostText = QStringLiteral("网络异常，下载任务失败");

namespace {

const QString tag = QStringLiteral("DownLoad");
const QString genericFailureText = QStringLiteral("下载失败");

// The text a failed step shows: a backend failure's own message.
template<class T>
QString failureText(QFuture<T> future) {
  try {
    // Callers pass a future that has already failed, so this does not block; it rethrows the
    // stored exception for the handlers below to sort.
    future.waitForFinished();
  } catch (const ResponseData& failure) {
    return failure.msg;
  } catch (const std::exception& failure) {
    logW(tag, QStringLiteral("download request failed: ") + QString::fromUtf8(failure.what()));
  }
  return genericFailureText;
}

// An absent or empty list, a null first entry and a missing or empty value all give nullopt, so
// addTask has a single case to refuse.
std::optional<QString> firstDeviceSerial(const ScheduleModel& lesson) {
  if (!lesson.device_sn || lesson.device_sn->empty() || !lesson.device_sn->front()) return std::nullopt;
  const std::optional<QString>& serial = lesson.device_sn->front()->url;
  if (!serial || serial->isEmpty()) return std::nullopt;
  return serial;
}

}  // namespace

DownLoad& DownLoad::instance() {
  // Never deleted, so no destructor runs at program exit, when other objects it is connected to
  // may already be gone.
  static DownLoad* manager = new DownLoad;
  return *manager;
}

namespace {
std::unique_ptr<LessonDownloader> makePlayerDownloader() { return std::make_unique<PlayerDownloader>(); }
}  // namespace

DownLoad::DownLoad() : _makeDownloader(makePlayerDownloader), _chooseFile(chooseSaveFile) { watchConnectivity(); }

void DownLoad::watchConnectivity() {
  // Dropping the earlier connection first keeps a repeated call from handling one change twice; on
  // the first call the handle is empty and this does nothing.
  QObject::disconnect(_connectivity);
  _connectivity = connect(&ConnectivityMonitor::instance(), &ConnectivityMonitor::connectionChanged, this,
                          &DownLoad::connectionChanged);
}

void DownLoad::resetForTesting() {
  for (const DownloadTask& task : _tasks) QObject::disconnect(task->listener);
  _tasks.clear();
  _starting.clear();
  _pendingRequests = 0;
  // Continuations still under way now return before releasing a slot. The count is already zero,
  // and a late release would free a slot held by a newer request.
  ++_generation;
  _makeDownloader = makePlayerDownloader;
  _chooseFile = chooseSaveFile;
  watchConnectivity();
}

void DownLoad::addTask(const std::shared_ptr<ScheduleModel>& lesson, const QString& dayTimeText) {
  // The slot is taken now, before the first wait: two quick requests must not
  // both see one free slot.
  if (int(_tasks.size()) + _pendingRequests >= maxTasks) {
    Toast::show(fullText);
    return;
  }
  const std::optional<QString> device = lesson ? firstDeviceSerial(*lesson) : std::nullopt;
  if (!device) {
    Toast::show(genericFailureText);
    return;
  }
  ++_pendingRequests;
  const quint64 generation = _generation;
  NetWorkApiManager::getVodUrl(dayTimeText, lesson->id.value_or(QString()), *device)
      .then(this, [this, lesson, generation](QFuture<QString> address) {
        if (generation != _generation) return;
        QString url;
        try {
          url = address.result();
        } catch (...) {
          failRequest(failureText(address));
          return;
        }
        logD(tag, QStringLiteral("url=") + addressLogForm(url));
        choosePath(lesson, url);
      });
}

void DownLoad::choosePath(const std::shared_ptr<ScheduleModel>& lesson, const QString& url) {
  const QString name = downloadFileName(lesson->name.value_or(QString()), lesson->dayText.value_or(QString()),
                                        Clock::instance().msecsSinceEpoch());
  // Qt returns an empty string when it cannot determine the folder; the bare file name is then
  // suggested.
  const QString folder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
  const QString suggested = folder.isEmpty() ? name : QDir(folder).filePath(name);
  const quint64 generation = _generation;
  _chooseFile(suggested).then(this, [this, lesson, url, generation](QFuture<std::optional<QString>> chosen) {
    if (generation != _generation) return;
    std::optional<QString> path;
    try {
      path = chosen.result();
    } catch (...) {
      failRequest(failureText(chosen));
      return;
    }
    // Cancelling is no failure: the slot is freed and no toast is shown.
    if (!path) {
      releaseRequest();
      return;
    }
    logD(tag, QStringLiteral("filePath=") + *path);
    startTask(lesson, url, *path);
  });
}

void DownLoad::startTask(const std::shared_ptr<ScheduleModel>& lesson, const QString& url, const QString& path) {
  std::unique_ptr<LessonDownloader> downloader = _makeDownloader ? _makeDownloader() : nullptr;
  if (!downloader) {
    failRequest(genericFailureText);
    return;
  }
  auto task = std::make_shared<DownloadModel>();
  // The two unique_ptr types differ in their deleter, so ownership is handed over by release and
  // reset rather than by a move.
  task->downloader.reset(downloader.release());
  task->lesson = lesson;
  task->filePath = path;
  // A strong pointer in the listener would make a cycle: the task owns the downloader, whose
  // connection would own the task.
  std::weak_ptr<DownloadModel> weakTask = task;
  // Connected before start, so that a status change sent while starting is not missed.
  task->listener = connect(task->downloader.get(), &LessonDownloader::statusChanged, this, [this, weakTask] {
    if (const DownloadTask running = weakTask.lock()) taskStatusChanged(running);
  });
  // Held here while it starts: the start's own continuation must not own the
  // downloader whose future it continues.
  _starting.push_back(task);
  const quint64 generation = _generation;
  task->downloader->start(path, url).then(this, [this, weakTask, generation](QFuture<bool> started) {
    if (const DownloadTask starting = weakTask.lock(); starting && generation == _generation) {
      taskStarted(starting, started);
    }
  });
}

void DownLoad::taskStarted(const DownloadTask& task, QFuture<bool> started) {
  // The caller's own shared pointer keeps the task alive once it leaves this list.
  _starting.erase(std::remove(_starting.begin(), _starting.end(), task), _starting.end());
  bool running = false;
  try {
    running = started.result();
  } catch (...) {
    QObject::disconnect(task->listener);
    failRequest(failureText(started));
    return;
  }
  // The slot is freed and the task listed in the same turn of the event loop, so no addTask can
  // run in between and see a free place.
  releaseRequest();
  if (!running) {
    QObject::disconnect(task->listener);
    return;
  }
  // A downloader that already ended while starting has reported its end.
  if (task->ended) return;
  _tasks.push_back(task);
  // Set before the event goes out, so that its receivers read the new state.
  task->lesson->downloadState = DownLoadState::downloading;
  EventBus::instance().emit(EventNames::download);
}

void DownLoad::taskStatusChanged(const DownloadTask& task) {
  const LessonDownloader::State state = task->downloader->state();
  logD(tag, QStringLiteral("state=") + toString(state));
  // The first end counts; a later status of the same task is logged and otherwise ignored.
  if (task->ended) return;
  if (state == LessonDownloader::State::error) {
    logD(tag, QStringLiteral("download error-------------------"));
    endTask(task, DownLoadState::error);
  } else if (state == LessonDownloader::State::complete) {
    logD(tag, QStringLiteral("download complete-------------------"));
    endTask(task, DownLoadState::complete);
  }
}

void DownLoad::endTask(const DownloadTask& task, DownLoadState state) {
  // Cut off before stop(), whose own status changes must not be taken for another end.
  QObject::disconnect(task->listener);
  task->ended = true;
  const bool failed = state != DownLoadState::complete;
  // The task is kept until its downloader has stopped; a failed task's file
  // is only a part of the video and goes with it.
  task->downloader->stop().then(this, [task, failed](QFuture<void>) {
    // Removed only after the stop was answered, so the downloader is not still writing. The
    // continuation takes the future itself and therefore also runs when stopping failed.
    if (failed && QFile::exists(task->filePath) && !QFile::remove(task->filePath)) {
      logW(tag, QStringLiteral("cannot remove the partial file ") + task->filePath);
    }
    // Stopped: the downloader goes, the task stays readable for the panes.
    task->downloader.reset();
  });
  // `task` must not refer to an element of _tasks, since this erase would shift or destroy that
  // element while the reference is still used below. Both callers pass a pointer held elsewhere. A
  // task that ended while starting is not in the list, and nothing is erased.
  _tasks.erase(std::remove(_tasks.begin(), _tasks.end(), task), _tasks.end());
  task->lesson->downloadState = state;
  EventBus::instance().emit(EventNames::download, QVariant::fromValue(task));
}

void DownLoad::connectionChanged(Connection connection) {
  if (connection != Connection::none || _tasks.empty()) return;
  // Moved out first because endTask erases from _tasks, which would disturb a loop over it.
  // Receivers of the first end event already see an empty list.
  const std::vector<DownloadTask> running = std::move(_tasks);
  _tasks.clear();
  for (const DownloadTask& task : running) {
    endTask(task, DownLoadState::error);
    logD(tag, QStringLiteral("download error---"));
  }
  // One toast for the whole loss: two running tasks give two end events but a single message.
  Toast::show(networkLostText);
}

void DownLoad::releaseRequest() { _pendingRequests = std::max(0, _pendingRequests - 1); }

void DownLoad::failRequest(const QString& text) {
  releaseRequest();
  Toast::show(text);
}

}  // namespace kelvo::course_select
