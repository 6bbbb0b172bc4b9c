// The download channel: starting and stopping remux tasks, and the decoded
// event stream of one task.
#pragma once

#include "player_client/download/downloader_event.h"
#include "toolkit_qt/event_channel.h"

#include <QFuture>
#include <QString>
#include <exception>
#include <functional>
#include <memory>

namespace kelvo::player_client {

class MethodChannelDownload {
public:
  static constexpr const char* channelName = "com.norvane.hearthnet/zevoplayer/download";
  static constexpr const char* eventChannelPrefix = "com.norvane.hearthnet/zevoplayer/download/events#";
  using EventHandler = std::function<void(const DownloaderEvent& event)>;
  using ErrorHandler = std::function<void(std::exception_ptr error)>;

  static MethodChannelDownload& instance();

  // The task id, or -1 when the remux did not start.
  QFuture<int64_t> start(const QString& path, const QString& url) const;
  QFuture<void> stop(int64_t taskId) const;
  std::unique_ptr<toolkit::app::EventSubscription> listenDownloaderEvents(int64_t taskId, EventHandler onEvent,
                                                                          ErrorHandler onError) const;
};

}  // namespace kelvo::player_client
