/*
 * Adapts the player client's downloader to the interface the manager uses, passing start and stop
 * straight through and translating its states.
 */
#include "course_select/download/player_downloader.h"

namespace kelvo::course_select {

PlayerDownloader::PlayerDownloader(QObject* parent) : LessonDownloader(parent) {
  // Signal to signal: listeners get no value and read state() themselves.
  connect(&_downloader, &player_client::Downloader::valueChanged, this, &LessonDownloader::statusChanged);
}

LessonDownloader::State PlayerDownloader::state() const {
  switch (_downloader.value().state) {
    case player_client::DownloaderState::ready: return State::ready;
    case player_client::DownloaderState::start: return State::start;
    case player_client::DownloaderState::complete: return State::complete;
    case player_client::DownloaderState::error: return State::error;
  }
  // A value outside the four known states counts as an error, which makes the manager end the
  // task.
  return State::error;
}

QFuture<bool> PlayerDownloader::start(const QString& path, const QString& url) { return _downloader.start(path, url); }

QFuture<void> PlayerDownloader::stop() { return _downloader.stop(); }

}  // namespace kelvo::course_select
