// One lesson-video download: a remux task of the player plug-in and its state.
#pragma once

#include "player_client/download/method_channel_download.h"
#include "core/services/coroutines.h"

#include <QObject>
#include <memory>
#include <optional>

namespace kelvo::player_client {

enum class DownloaderState { ready, start, complete, error };
QString toString(DownloaderState state);

struct DownloaderStatus {
  DownloaderState state = DownloaderState::ready;
  int64_t progress = 0;

  DownloaderStatus copyWith(std::optional<DownloaderState> newState, std::optional<int64_t> newProgress = {}) const {
    return {newState.value_or(state), newProgress.value_or(progress)};
  }
  bool operator==(const DownloaderStatus&) const = default;
};

class Downloader : public QObject {
  Q_OBJECT
public:
  explicit Downloader(MethodChannelDownload& channel = MethodChannelDownload::instance(), QObject* parent = nullptr);

  const DownloaderStatus& value() const { return _status; }
  std::optional<int64_t> taskId() const { return _taskId; }

  // False, without any call, unless the state is ready; false when the native
  // side refused (the state then stays start); true once the task runs.
  QFuture<bool> start(const QString& path, const QString& url);
  // Stops the task (also a refused one) and goes back to ready.
  QFuture<void> stop();

Q_SIGNALS:
  void valueChanged();

private:
  Co<bool> runStart(QString path, QString url);
  Co<void> runStop();
  void setStatus(DownloaderStatus status);

  MethodChannelDownload& _channel;
  std::optional<int64_t> _taskId;
  DownloaderStatus _status;
  std::unique_ptr<toolkit::app::EventSubscription> _events;
};

}  // namespace kelvo::player_client
