// The process-wide manager of lesson-video downloads: at most two at a time,
// each from its play address into a file chosen in the save dialog, with the
// end of every task sent as "eventNameDownload" and every running task failed
// when the network goes away.
#pragma once

#include "course_select/download/download_model.h"
#include "core/services/connectivity_monitor.h"

#include <QFuture>
#include <QObject>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace kelvo::course_select {

class DownLoad : public QObject {
  Q_OBJECT
public:
  using DownloaderFactory = std::function<std::unique_ptr<LessonDownloader>()>;
  // The path chosen for a suggested one, or nothing when the teacher cancelled.
  using SaveFileChooser = std::function<QFuture<std::optional<QString>>(const QString& suggestedPath)>;

  static constexpr int maxTasks = 2;
  static const QString fullText;
  static const QString networkLostText;

  // The one manager; made on first use, which subscribes it to the
  // connectivity monitor for the rest of the run.
  static DownLoad& instance();

  // The running tasks, in the order they started.
  const std::vector<DownloadTask>& downloadTasks() const { return _tasks; }
  // Requests between their first step and their start: each holds a slot.
  int pendingRequests() const { return _pendingRequests; }

  // Starts the download of `lesson` of the day whose backend time is
  // `dayTimeText`. Its outcome shows in the lesson's download state, in
  // "eventNameDownload" and in toasts.
  void addTask(const std::shared_ptr<ScheduleModel>& lesson, const QString& dayTimeText);

  void setDownloaderFactory(DownloaderFactory factory) { _makeDownloader = std::move(factory); }
  void setSaveFileChooser(SaveFileChooser chooser) { _chooseFile = std::move(chooser); }
  // Forgets every task and request and watches the monitor installed now.
  void resetForTesting();

private:
  DownLoad();
  void watchConnectivity();
  void connectionChanged(Connection connection);
  void choosePath(const std::shared_ptr<ScheduleModel>& lesson, const QString& url);
  void startTask(const std::shared_ptr<ScheduleModel>& lesson, const QString& url, const QString& path);
  void taskStarted(const DownloadTask& task, QFuture<bool> started);
  void taskStatusChanged(const DownloadTask& task);
  // Ends a task that ran: stops its downloader, takes it off the list, sets
  // the lesson's state and tells the panes.
  void endTask(const DownloadTask& task, DownLoadState state);
  void releaseRequest();
  void failRequest(const QString& text);

  std::vector<DownloadTask> _tasks;
  std::vector<DownloadTask> _starting;  // made, waiting for their start's answer
  int _pendingRequests = 0;
  quint64 _generation = 0;  // bumped by resetForTesting: older requests end silently
  DownloaderFactory _makeDownloader;
  SaveFileChooser _chooseFile;
  QMetaObject::Connection _connectivity;
};

}  // namespace kelvo::course_select
