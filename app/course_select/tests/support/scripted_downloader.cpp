/*
 * Stores what start was given and leaves its promise open until the test calls answerStart, which
 * therefore needs a start before it. State changes and plain progress reports go out through the
 * same signal.
 */
#include "scripted_downloader.h"

#include "core/services/futures.h"

#include <QFile>

namespace kelvo::course_select::testing {

QFuture<bool> ScriptedDownloader::start(const QString& startPath, const QString& startUrl) {
  path = startPath;
  url = startUrl;
  _start = startedPromise<bool>();
  return _start->future();
}

QFuture<void> ScriptedDownloader::stop() {
  ++stops;
  // Stopping while ready is counted but sends no signal.
  if (_state != State::ready) setState(State::ready);
  return QtFuture::makeReadyFuture();
}

void ScriptedDownloader::answerStart(bool started) {
  // The state changes first, so code continuing from the future already finds it.
  if (started) setState(State::start);
  fulfil(*_start, started);
}

void ScriptedDownloader::writePart() {
  QFile file(path);
  if (file.open(QIODevice::WriteOnly)) file.write("partial video");
}

void ScriptedDownloader::setState(State state) {
  _state = state;
  Q_EMIT statusChanged();
}

void ScriptedDownloader::reportProgress() { Q_EMIT statusChanged(); }

std::unique_ptr<LessonDownloader> ScriptedDownloaders::make() {
  auto downloader = std::make_unique<ScriptedDownloader>();
  made.push_back(downloader.get());
  return downloader;
}

}  // namespace kelvo::course_select::testing
