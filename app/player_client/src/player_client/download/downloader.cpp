/*
 * Drives one download task and mirrors its progress in a status that listeners read after
 * valueChanged. The state moves from ready to start, then to complete or error through task
 * events; only stop leads back to ready, so another start needs a stop first, even after success.
 */
#include "player_client/download/downloader.h"

#include "core/services/futures.h"

#include <QPointer>

namespace kelvo::player_client {

QString toString(DownloaderState state) {
  switch (state) {
    case DownloaderState::ready: return QStringLiteral("DownloaderState.ready");
    case DownloaderState::start: return QStringLiteral("DownloaderState.start");
    case DownloaderState::complete: return QStringLiteral("DownloaderState.complete");
    case DownloaderState::error: return QStringLiteral("DownloaderState.error");
  }
  return {};
}

Downloader::Downloader(MethodChannelDownload& channel, QObject* parent) : QObject(parent), _channel(channel) {}

void Downloader::setStatus(DownloaderStatus status) {
  _status = status;
  Q_EMIT valueChanged();
}

QFuture<bool> Downloader::start(const QString& path, const QString& url) {
  if (_status.state != DownloaderState::ready) return QtFuture::makeReadyFuture(false);
  // Leaves ready before the asynchronous call, so a second start during the wait is turned away.
  setStatus(_status.copyWith(DownloaderState::start));
  return runStart(path, url);
}

Co<bool> Downloader::runStart(QString path, QString url) {
  // The downloader may be destroyed during the await; the pointer is then null and no member may
  // be touched.
  QPointer<Downloader> self(this);
  const int64_t taskId = co_await _channel.start(path, url);
  if (!self) co_return false;
  _taskId = taskId;
  // A task id of -1 means refusal, so no events are subscribed.
  if (taskId == -1) co_return false;
  _events = _channel.listenDownloaderEvents(
      taskId,
      [this](const DownloaderEvent& event) {
        if (const auto* progress = std::get_if<DownloaderEventProgress>(&event)) {
          // The absent state keeps the current one, so progress changes only the number.
          setStatus(_status.copyWith(std::nullopt, progress->progress));
        } else if (const auto* completion = std::get_if<DownloaderEventCompletion>(&event)) {
          setStatus(_status.copyWith(completion->success ? DownloaderState::complete : DownloaderState::error));
        }
      },
      nullptr);
  co_return true;
}

QFuture<void> Downloader::stop() {
  if (_status.state == DownloaderState::ready) return QtFuture::makeReadyFuture();
  return runStop();
}

Co<void> Downloader::runStop() {
  QPointer<Downloader> self(this);
  // Sends -1 when no task id has been stored yet.
  co_await _channel.stop(_taskId.value_or(-1));
  // Resets the progress to 0 together with the state.
  if (self) setStatus({DownloaderState::ready, 0});
}

}  // namespace kelvo::player_client
