// What the download manager needs of one lesson-video download: start it into
// a file, stop it, and hear of every change of its state.
#pragma once

#include <QFuture>
#include <QObject>
#include <QString>

namespace kelvo::course_select {

class LessonDownloader : public QObject {
  Q_OBJECT
public:
  enum class State { ready, start, complete, error };

  ~LessonDownloader() override = default;

  virtual State state() const = 0;
  // True once the task runs; false when it was not started.
  virtual QFuture<bool> start(const QString& path, const QString& url) = 0;
  virtual QFuture<void> stop() = 0;

Q_SIGNALS:
  // Every change of the downloader's status, progress included.
  void statusChanged();

protected:
  explicit LessonDownloader(QObject* parent = nullptr) : QObject(parent) {}
};

QString toString(LessonDownloader::State state);

}  // namespace kelvo::course_select
