// A lesson downloader that tests drive by hand: its start answers when the
// test says so, and its states change when the test sets them.
#pragma once

#include "course_select/download/lesson_downloader.h"

#include <QPromise>
#include <memory>
#include <vector>

namespace kelvo::course_select::testing {

class ScriptedDownloader : public LessonDownloader {
  Q_OBJECT
public:
  State state() const override { return _state; }
  QFuture<bool> start(const QString& path, const QString& url) override;
  QFuture<void> stop() override;

  // Answers the start: true makes the state start, as the real one does.
  void answerStart(bool started);
  // Writes a part of a video to the path, as a running remux would.
  void writePart();
  void setState(State state);
  void reportProgress();

  QString path, url;
  int stops = 0;

private:
  State _state = State::ready;
  std::shared_ptr<QPromise<bool>> _start;
};

// Makes scripted downloaders and keeps a list of them for the test.
struct ScriptedDownloaders {
  std::vector<ScriptedDownloader*> made;  // owned by the manager's tasks
  std::unique_ptr<LessonDownloader> make();
};

}  // namespace kelvo::course_select::testing
