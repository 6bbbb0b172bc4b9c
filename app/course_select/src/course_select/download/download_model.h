// One running or just finished lesson-video download: its downloader, the
// lesson whose download state it writes, and the file it writes.
#pragma once

#include "course_select/download/lesson_downloader.h"
#include "core/models/schedule_model.h"

#include <QMetaType>
#include <memory>

namespace kelvo::course_select {

// Deletes a downloader in a later turn of the event loop: a task may end from
// inside one of its downloader's own signals or continuations.
struct DeleteLater {
  void operator()(QObject* object) const { object->deleteLater(); }
};

struct DownloadModel {
  // Null once the ended task's downloader has stopped.
  std::unique_ptr<LessonDownloader, DeleteLater> downloader;
  // The pane's own lesson object: the manager writes its download state.
  std::shared_ptr<ScheduleModel> lesson;
  QString filePath;
  QMetaObject::Connection listener;
  // Set when the downloader reported its end or the network was lost.
  bool ended = false;
};

using DownloadTask = std::shared_ptr<DownloadModel>;

}  // namespace kelvo::course_select

Q_DECLARE_METATYPE(kelvo::course_select::DownloadTask)
